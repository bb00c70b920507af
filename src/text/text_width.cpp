#include "text/text_width.h"

#include <cstdint>

#include "text/utf8.h"
#include "text/width_table.h"

int characterColumns(char32_t code) {
  // ASCII, nearly all of the game's text, before any table: a control
  // character takes none, a printable one one.
  if (code < 0x80) {
    return code >= 0x20 && code != 0x7f ? 1 : 0;
  }
  constexpr char32_t kLastCode = 0x10ffff;
  if (code > kLastCode) {
    return 1;
  }
  const auto point = static_cast<std::uint32_t>(code);
  const std::uint8_t block = kWidthBlockOf[point >> kWidthBlockBits];
  const std::uint32_t offset = point & ((1U << kWidthBlockBits) - 1U);
  const std::uint8_t four = kWidthBlocks[block * kWidthBlockBytes + offset / 4];
  return static_cast<int>(four >> (offset % 4 * 2) & 3U);
}

int textColumns(std::string_view text) { return columnsOf(text, characterColumns); }
