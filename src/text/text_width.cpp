#include "text/text_width.h"

#include <algorithm>
#include <cstdint>

#include "text/utf8.h"
#include "text/width_table.h"

int characterColumns(char32_t code) {
  constexpr char32_t kLastCode = 0x10ffff;
  if (code > kLastCode) {
    return 1;
  }
  // The last run that starts at or before code: the one past it is the first
  // whose start, shifted with any width, is above code's.
  const std::uint32_t key = static_cast<std::uint32_t>(code) << 2U | 3U;
  const std::uint32_t* const first = kWidthRuns;
  const std::uint32_t* const last = kWidthRuns + kWidthRunCount;
  const std::uint32_t* const after = std::upper_bound(first, last, key);
  return static_cast<int>(*(after - 1) & 3U);
}

int textColumns(std::string_view text) { return columnsOf(text, characterColumns); }
