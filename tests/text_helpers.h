#ifndef ARENA_TESTS_TEXT_HELPERS_H_
#define ARENA_TESTS_TEXT_HELPERS_H_

#include <cstddef>
#include <optional>
#include <string_view>

// How many times piece occurs in text, overlapping ones included.
inline std::size_t countOf(std::string_view text, std::string_view piece) {
  std::size_t found = 0;
  for (std::size_t at = text.find(piece); at != std::string_view::npos;
       at = text.find(piece, at + 1)) {
    ++found;
  }
  return found;
}

// The number in the Game column of a row of the --results table: the
// digits after the day that the game ended (2026-12-18), its last text of
// that shape, since only the number and the replay's mark follow it; empty
// when the row has none.
inline std::optional<std::size_t> tableGameNumber(std::string_view row) {
  constexpr std::string_view kDay = "dddd-dd-dd";
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t at = row.size() < kDay.size() ? 0 : row.size() - kDay.size() + 1; at-- > 0;) {
    bool day = true;
    for (std::size_t i = 0; i < kDay.size() && day; ++i) {
      day = kDay[i] == 'd' ? isDigit(row[at + i]) : row[at + i] == kDay[i];
    }
    if (!day) {
      continue;
    }
    std::size_t next = at + kDay.size();
    while (next < row.size() && row[next] == ' ') {
      ++next;
    }
    if (next == at + kDay.size() || next == row.size() || !isDigit(row[next])) {
      return std::nullopt;
    }
    std::size_t number = 0;
    for (; next < row.size() && isDigit(row[next]); ++next) {
      number = number * 10 + static_cast<std::size_t>(row[next] - '0');
    }
    return number;
  }
  return std::nullopt;
}

#endif  // ARENA_TESTS_TEXT_HELPERS_H_
