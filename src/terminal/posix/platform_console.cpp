#include "terminal/platform_console.h"

#include <termios.h>

#include <cerrno>
#include <cstdlib>

#include "terminal/posix/players_charset.h"
#include "terminal/posix/posix_console.h"

namespace {

// Whether fd is a terminal, as the console itself finds it.
bool isTerminal(system_calls& calls, int fd) {
  termios mode{};
  int result = 0;
  do {
    result = calls.tcgetattr(fd, &mode);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace

// Standard input and output are descriptors 0 and 1; TERM says whether the
// terminal can show a screen of the game's own; a terminal too small for the
// game is told on standard error, descriptor 2; the locale says whether the
// terminal shows UTF-8. The locale is asked only when the output is a
// terminal: a pipe or a file gets the game's bytes as they are, whatever
// the character set, and taking the player's locale and putting it back
// costs a short game as much as a stage of its turns.
std::unique_ptr<stream_console> openPlatformConsole() {
  system_calls& calls = posixSystemCalls();
  constexpr int kOut = 1;
  return std::make_unique<posix_console>(0, kOut, std::getenv("TERM"), calls, 2,
                                         !isTerminal(calls, kOut) || playersCharsetIsUtf8());
}
