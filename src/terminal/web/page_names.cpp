#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "text/utf8.h"

// The page lists the player's kept games itself (web/arena-page.js), and
// shows each name there by the game's one rule for what a name may put on a
// terminal, the rule of the status screen and of the --results table: each
// byte that is no UTF-8 is one "?", and so is each control character and
// each control that reorders a line; every other character is as it is.
// The page gives the name's bytes as the kept line holds them, unescaped,
// and room for the shown bytes, which are never more than the name's own:
// they are written there, and how many is returned.
extern "C" EMSCRIPTEN_KEEPALIVE int arenaPrintable(const char* text, int size, char* into,
                                                   int room) {
  const std::string shown = printable(std::string_view(text, static_cast<std::size_t>(size)));
  const std::size_t given = std::min(shown.size(), static_cast<std::size_t>(std::max(room, 0)));
  std::copy_n(shown.begin(), given, into);
  return static_cast<int>(given);
}
