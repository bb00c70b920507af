#ifndef ARENA_TERMINAL_WINDOWS_UTF16_ENCODER_H_
#define ARENA_TERMINAL_WINDOWS_UTF16_ENCODER_H_

#include "terminal/windows/room.h"

#include <string>
#include <string_view>

// The game's UTF-8 as the UTF-16 that the Windows console takes, one write
// after another. A character whose bytes are cut by the end of a write is
// held until the rest comes with the next; a byte that is no UTF-8 becomes
// "?", as the text room shows one at a terminal.
class utf16_encoder {
 public:
  // The UTF-16 of what was held and bytes, holding back a cut character.
  std::wstring encode(std::string_view bytes);
  // What is still held, which no more bytes will finish: one "?" a byte.
  std::wstring finish();

  // The whole of text, with nothing held.
  static std::wstring whole(std::string_view text);

 private:
  std::string held_;  // The first bytes of a cut character, at most three.
};

#endif  // ARENA_TERMINAL_WINDOWS_UTF16_ENCODER_H_
