#ifndef ARENA_COMMAND_LINE_H_
#define ARENA_COMMAND_LINE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the command line asks for before any game: --help (or -h) asks for
// the usage, --version for the version, --seed N (or --seed=N) for the
// seeded game N, and a seed that is no number from 0 to 4294967295 is an
// error. Any other argument is ignored, so that any other command line
// plays; each ignored one is named in a warning.
enum class command_request { play, help, version, error };

struct command_line {
  command_request request = command_request::play;
  std::optional<std::uint32_t> seed;  // For play: a seeded game.
  std::vector<std::string> warnings;  // One line each, for standard error.
  std::string error;                  // For error: the one line to write.
};

command_line readCommandLine(int argc, const char* const* argv);

// The text that answers a request other than play.
std::string usageText();
std::string versionText();

#endif  // ARENA_COMMAND_LINE_H_
