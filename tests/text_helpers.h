#ifndef ARENA_TESTS_TEXT_HELPERS_H_
#define ARENA_TESTS_TEXT_HELPERS_H_

#include <cstddef>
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

#endif  // ARENA_TESTS_TEXT_HELPERS_H_
