#include <windows.h>  // for GetStringTypeW

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "text_width.h"

namespace {

// The character that a UTF-8 sequence starting at text[0] encodes, and its
// length; a length of 0 when the bytes there are no valid sequence.
struct decoded {
  char32_t character = 0;
  std::size_t length = 0;
};

decoded decodeOne(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) {
    return {lead, 1};
  }
  // The lead byte's pattern, the bits it carries, and the smallest
  // character that needs its length (anything smaller is overlong).
  struct sequence {
    unsigned char mask, pattern, bits;
    std::size_t length;
    char32_t smallest;
  };
  constexpr sequence kSequences[] = {
      {0xe0, 0xc0, 0x1f, 2, 0x80}, {0xf0, 0xe0, 0x0f, 3, 0x800}, {0xf8, 0xf0, 0x07, 4, 0x10000}};
  const sequence* found =
      std::find_if(std::begin(kSequences), std::end(kSequences),
                   [lead](const sequence& each) { return (lead & each.mask) == each.pattern; });
  if (found == std::end(kSequences)) {
    return {};
  }
  const std::size_t length = found->length;
  const char32_t smallest = found->smallest;
  char32_t character = lead & found->bits;
  if (text.size() < length) {
    return {};
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xc0) != 0x80) {
      return {};
    }
    character = (character << 6U) | (next & 0x3fU);
  }
  if (character < smallest || character > 0x10ffff ||
      (character >= 0xd800 && character <= 0xdfff)) {
    return {};
  }
  return {character, length};
}

// The columns of one character, by the Windows API's own classification.
int columnsOfCharacter(char32_t character) {
  if (character < 0x20 || (character >= 0x7f && character <= 0x9f)) {
    return 1;  // A control character, shown as one visible character.
  }
  wchar_t units[2];
  int count = 1;
  if (character >= 0x10000) {
    units[0] = static_cast<wchar_t>(0xd800 + ((character - 0x10000) >> 10U));
    units[1] = static_cast<wchar_t>(0xdc00 + ((character - 0x10000) & 0x3ffU));
    count = 2;
  } else {
    units[0] = static_cast<wchar_t>(character);
  }
  WORD types[2] = {0, 0};
  if (GetStringTypeW(CT_CTYPE3, units, count, types) == 0) {
    return 1;
  }
  // A combining mark; letters that carry their accent are marked
  // nonspacing by some consoles too, but they are letters all the same.
  if ((types[0] & C3_NONSPACING) != 0 && (types[0] & C3_ALPHA) == 0) {
    return 0;
  }
  if ((types[0] & (C3_FULLWIDTH | C3_IDEOGRAPH)) != 0 ||
      ((types[0] & (C3_HIRAGANA | C3_KATAKANA)) != 0 && (types[0] & C3_HALFWIDTH) == 0)) {
    return 2;
  }
  return 1;
}

}  // namespace

int columnsOf(std::string_view text) {
  int columns = 0;
  while (!text.empty()) {
    const decoded next = decodeOne(text);
    if (next.length == 0) {
      ++columns;  // A byte that is no character.
      text.remove_prefix(1);
      continue;
    }
    columns += columnsOfCharacter(next.character);
    text.remove_prefix(next.length);
  }
  return columns;
}
