#include "text_width.h"

#include <utf8proc.h>

namespace {

// A terminal shows a name's control characters as one visible character each.
bool isControl(utf8proc_int32_t character) {
  return character < 0x20 || (character >= 0x7f && character <= 0x9f);
}

}  // namespace

int columnsOf(std::string_view text) {
  int columns = 0;
  const auto* at = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t character = 0;
    const utf8proc_ssize_t length = utf8proc_iterate(at, left, &character);
    if (length <= 0) {
      ++columns;  // A byte that is no character.
      ++at;
      --left;
      continue;
    }
    columns += isControl(character) ? 1 : utf8proc_charwidth(character);
    at += length;
    left -= length;
  }
  return columns;
}
