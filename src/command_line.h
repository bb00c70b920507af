#ifndef ARENA_COMMAND_LINE_H_
#define ARENA_COMMAND_LINE_H_

#include <string>
#include <vector>

// What the command line asks for before any game: --help (or -h) asks for
// the usage, --version for the version. Any other argument is ignored, as
// the game always has, so that any other command line plays; each ignored
// one is named in a warning.
enum class command_request { play, help, version };

struct command_line {
  command_request request = command_request::play;
  std::vector<std::string> warnings;  // One line each, for standard error.
};

command_line readCommandLine(int argc, const char* const* argv);

// The text that answers a request other than play.
std::string usageText();
std::string versionText();

#endif  // ARENA_COMMAND_LINE_H_
