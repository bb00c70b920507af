#ifndef ARENA_TERMINAL_WINDOWS_UTF16_DECODER_H_
#define ARENA_TERMINAL_WINDOWS_UTF16_DECODER_H_

#include "terminal/windows/room.h"

#include <string>
#include <string_view>

// The UTF-16 that the Windows console reads, and that Windows gives the
// command line in, as the game's UTF-8, one read after another. A character
// of two units (a surrogate pair) cut by the end of a read is held until its
// second unit comes with the next; a surrogate without its pair becomes
// U+FFFD, the replacement character, as Windows's own conversion makes it.
class utf16_decoder {
 public:
  // The UTF-8 of what was held and units, holding back a cut pair.
  std::string decode(std::wstring_view units);
  // What is still held, which no more units will finish.
  std::string finish();

  // The whole of units, with nothing held.
  static std::string whole(std::wstring_view units);

 private:
  wchar_t held_ = 0;  // The first unit of a cut pair, or 0.
};

#endif  // ARENA_TERMINAL_WINDOWS_UTF16_DECODER_H_
