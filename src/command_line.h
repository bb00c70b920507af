#ifndef ARENA_COMMAND_LINE_H_
#define ARENA_COMMAND_LINE_H_

#include <optional>
#include <string>

// What the command line asks for before any game: --help (or -h) asks for
// the usage, --version for the version. Every other argument is ignored, as
// the game always has, so that any other command line plays.
enum class command_request { play, help, version };

command_request readCommandLine(int argc, const char* const* argv);

// The text that answers a request other than play.
std::string usageText();
std::string versionText();

#endif  // ARENA_COMMAND_LINE_H_
