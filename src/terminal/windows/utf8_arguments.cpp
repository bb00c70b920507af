/*
 * Converts each argument to UTF-8 once, at construction, and builds a pointer array over the
 * stored strings.
 */
#include "terminal/windows/utf8_arguments.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "terminal/windows/utf16_decoder.h"

utf8_arguments::utf8_arguments(int argc, const wchar_t* const* argv) {
  const auto size = argc > 0 ? static_cast<std::size_t>(argc) : std::size_t{0};
  words_.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    words_.push_back(utf16_decoder::whole(argv[i]));
  }
  values_.reserve(size + 1);
  // Pointers are taken only once words_ is full, as changing it later could leave them dangling.
  std::transform(words_.begin(), words_.end(), std::back_inserter(values_),
                 [](const std::string& word) { return word.c_str(); });
  values_.push_back(nullptr);
}
