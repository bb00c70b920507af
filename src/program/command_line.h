#ifndef ARENA_PROGRAM_COMMAND_LINE_H_
#define ARENA_PROGRAM_COMMAND_LINE_H_

#include "program/room.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program/share_link.h"

// What the command line asks for before any game: --help (or -h) asks for
// the usage, --version for the version, --seed N (or --seed=N) for the
// seeded game N, --results (with --all) for the table of kept games,
// --replay N for kept game N again (or --replay LINK for a game that the
// browser page shared: see share_link.h); --results-file FILE names the results
// file and --no-results keeps nothing. A value that is missing or no number
// in its range, options that cannot go together, and an unknown option (any
// other argument that begins with "-", but "-" alone and all after "--"),
// are an error; the error names the option meant when one is close. Any
// other argument is ignored, so that scripts that pass one still play; each
// ignored one is named in a warning.
enum class command_request { play, results, replay, help, version, error };

struct command_line {
  command_request request = command_request::play;
  std::optional<std::uint32_t> seed;       // For play: a seeded game.
  std::optional<std::string> resultsFile;  // The results file named.
  bool noResults = false;                  // For play: keep nothing.
  bool all = false;                        // For results: every game.
  std::size_t replay = 0;                  // For replay: the game's number,
  std::optional<shared_game> shared;       // or the shared game.
  std::vector<std::string> warnings;       // One line each, for standard error.
  std::string error;                       // For error: the one line to write.
};

command_line readCommandLine(int argc, const char* const* argv);

// A seed as --seed takes it: all decimal digits, no sign, and fits 32 bits.
std::optional<std::uint32_t> readSeed(std::string_view text);

// The text that answers a request other than play.
std::string usageText();
std::string versionText();
// This arena's version number alone, as 1.0.0.
std::string versionNumber();

#endif  // ARENA_PROGRAM_COMMAND_LINE_H_
