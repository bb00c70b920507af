// Feeds the fuzzer's bytes to the parts that read the player's typing, at
// high speed and with no terminal: the key decoder, byte by byte, and the
// word reader over the console's own input buffer, the bytes handed over in
// reads whose sizes come from the front:
//   byte 0          the size of every read, 1 to 256 (0 counts as 256)
//   the rest        the typed bytes
// A key is whole within ESC [ and its longest sequence; a word never holds
// white space or more than kWordLimit bytes; the reads end at the end.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <string>
#include <string_view>

#include "game/answers.h"
#include "terminal/input_buffer.h"
#include "terminal/key_decoder.h"

namespace {

void checkKeys(std::string_view typed) {
  constexpr std::size_t kLongestKey = 2 + key_decoder::kLongestSequence;
  key_decoder key;
  std::size_t inKey = 0;
  for (const char byte : typed) {
    ++inKey;
    if (key.take(static_cast<unsigned char>(byte))) {
      inKey = 0;
    } else if (inKey >= kLongestKey) {
      std::abort();  // A key that never ends would swallow the next answer.
    }
  }
}

void checkWords(std::string_view typed, std::size_t readSize) {
  std::size_t at = 0;
  input_buffer buffer([&](char* into, std::size_t size) {
    const std::size_t given = std::min({size, readSize, typed.size() - at});
    typed.copy(into, given, at);
    at += given;
    return given;
  });
  std::istream in(&buffer);
  std::size_t answers = 0;
  // Words and numbers in turn, as the game asks for them.
  for (;; ++answers) {
    if (answers % 2 == 0) {
      const std::optional<std::string> word = readWord(in);
      if (!word) {
        break;
      }
      if (word->empty() || word->size() > kWordLimit ||
          std::any_of(word->begin(), word->end(),
                      [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; })) {
        std::abort();
      }
    } else if (!readNumber(in)) {
      break;
    }
    if (answers > typed.size()) {
      std::abort();  // More answers than bytes: the reader stands still.
    }
  }
  if (at != typed.size() || !buffer.ended()) {
    std::abort();  // The end came before all the typing was read.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  const std::size_t readSize = data[0] == 0 ? 256 : data[0];
  const std::string_view typed(reinterpret_cast<const char*>(data + 1), size - 1);
  checkKeys(typed);
  checkWords(typed, readSize);
  return 0;
}
