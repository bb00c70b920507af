#include <emscripten.h>

#include "text/text_width.h"
#include "text/utf8.h"

// The page asks the game for the columns of each character, for its terminal
// widget's widths and for Backspace (web/arena-page.js), so that the widget,
// the game and the line editing count the same cells. A code point that is
// no character (a lone surrogate, past U+10FFFF) is written as U+FFFD, one
// column; a character that the game shows as "?" (a control, a reordering
// control) one column, its "?", as the game counts it.
extern "C" EMSCRIPTEN_KEEPALIVE int arenaCharacterColumns(unsigned code) {
  constexpr unsigned kLastCode = 0x10ffff;
  const bool surrogate = code >= 0xd800 && code <= 0xdfff;
  if (code > kLastCode || surrogate) {
    return 1;
  }
  const char32_t character = code;
  return isShownAsQuestionMark(character) ? 1 : characterColumns(character);
}
