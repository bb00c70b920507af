#include "terminal/platform_console.h"

#include <cstdlib>

#include "terminal/posix/players_charset.h"
#include "terminal/posix/posix_console.h"

// Standard input and output are descriptors 0 and 1; TERM says whether the
// terminal can show a screen of the game's own; a terminal too small for the
// game is told on standard error, descriptor 2; the locale says whether the
// terminal shows UTF-8.
std::unique_ptr<stream_console> openPlatformConsole() {
  return std::make_unique<posix_console>(0, 1, std::getenv("TERM"), posixSystemCalls(), 2,
                                         playersCharsetIsUtf8());
}
