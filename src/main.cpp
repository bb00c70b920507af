#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "command_line.h"
#include "game/c_random.h"
#include "game/game_record.h"
#include "game/seeded_random.h"
#include "game/stages.h"
#include "results/hall_of_fame.h"
#include "results/replay_console.h"
#include "results/result_line.h"
#include "results/results_place.h"
#include "results/system_wall_clock.h"
#include "terminal/io_failure.h"
#include "terminal/platform_console.h"
#include "text/text_width.h"

namespace {

constexpr int kUsageError = 2;  // A command line that cannot play, as Unix tools report it.

int failed(const io_failure& failure) {
  std::fprintf(stderr, "arena: %s\n", describe(failure).c_str());
  return EXIT_FAILURE;
}

// Writes the answer to --help, --version or --results; a refused write is an error.
int answer(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    return failed(io_failure{"write", errno});
  }
  return EXIT_SUCCESS;
}

int outOfMemory() {
  std::fputs("arena: out of memory\n", stderr);
  return EXIT_FAILURE;
}

// Plays one game on the platform's console, as given (seeded, or a replay's
// answers); its exit status, and its record when it ended by itself.
int playOn(stream_console& con, console& shown, random_source& chance,
           std::optional<game_record>& record) {
  // Memory that runs out ends the game as a failure, once the terminal is
  // given back: never an exit 0 with the output gone.
  bool memoryRanOut = false;
  try {
    record = playGame(shown, chance);
  } catch (const std::bad_alloc&) {
    memoryRanOut = true;
  }
  std::optional<io_failure> failure;
  try {
    failure = con.close();
  } catch (const std::bad_alloc&) {
    memoryRanOut = true;
  }
  if (memoryRanOut || failure) {
    record.reset();  // A game that an error ended is not kept.
  }
  if (memoryRanOut) {
    return outOfMemory();
  }
  return failure ? failed(*failure) : EXIT_SUCCESS;
}

// Keeps a finished game: a player's, or any game when a results file is
// named. Once the terminal is given back, says why when it cannot.
void keep(const command_line& line, const game_record& record, bool byPlayer) {
  if (line.noResults || !record.heroCreated || !(byPlayer || line.resultsFile)) {
    return;
  }
  std::string why;
  const std::unique_ptr<results_file> file = openResultsFile(line.resultsFile, why);
  const system_wall_clock clock;
  if (file) {
    hall_of_fame hall(*file, clock, versionNumber());
    why = hall.keep(record, line.seed).value_or("");
  }
  if (!why.empty()) {
    std::fprintf(stderr, "arena: the result was not kept: %s\n", why.c_str());
  }
}

int play(const command_line& line) {
  const std::unique_ptr<stream_console> con = openPlatformConsole();
  // One chance or the other; both live until the game ends.
  c_random clockChance;
  std::optional<seeded_random> seededChance;
  random_source* chance = &clockChance;
  if (line.seed) {
    chance = &seededChance.emplace(*line.seed);
  }
  std::optional<game_record> record;
  const int status = playOn(*con, *con, *chance, record);
  if (record) {
    keep(line, *record, con->playedByPlayer());
  }
  return status;
}

// The results file that the command line names, or the player's own.
std::unique_ptr<results_file> resultsFileOf(const command_line& line) {
  std::string why;
  std::unique_ptr<results_file> file = openResultsFile(line.resultsFile, why);
  if (!file) {
    std::fprintf(stderr, "arena: no results file: %s\n", why.c_str());
  }
  return file;
}

int showResults(const command_line& line) {
  const std::unique_ptr<results_file> file = resultsFileOf(line);
  if (!file) {
    return EXIT_FAILURE;
  }
  const system_wall_clock clock;
  hall_of_fame hall(*file, clock, versionNumber());
  std::ostringstream table;
  std::ostringstream errors;
  const int status = hall.show(line.all, table, errors, textColumns);
  std::fputs(errors.str().c_str(), stderr);
  const int written = answer(table.str());
  return status != EXIT_SUCCESS ? status : written;
}

// Plays a game again from its seed and answers; a replay is not kept.
int replayAnswers(std::uint32_t seed, std::string_view answers,
                  std::optional<game_record>& record) {
  const std::unique_ptr<stream_console> con = openPlatformConsole();
  seeded_random chance(seed);
  replay_console shown(*con, answers);
  return playOn(*con, shown, chance, record);
}

// Plays a kept game again.
int replay(const command_line& line) {
  const std::unique_ptr<results_file> file = resultsFileOf(line);
  if (!file) {
    return EXIT_FAILURE;
  }
  const system_wall_clock clock;
  hall_of_fame hall(*file, clock, versionNumber());
  std::ostringstream errors;
  const std::optional<kept_game> kept = hall.replayOf(line.replay, errors);
  std::fputs(errors.str().c_str(), stderr);
  if (!kept) {
    return EXIT_FAILURE;
  }
  std::optional<game_record> record;
  return replayAnswers(*kept->seed, *kept->answers, record);
}

// The whole program for one command line; its exit status.
int run(int argc, const char* const* argv) {
  const command_line line = readCommandLine(argc, argv);
  switch (line.request) {
    case command_request::help: return answer(usageText());
    case command_request::version: return answer(versionText());
    case command_request::error:
      std::fprintf(stderr, "%s\n", line.error.c_str());
      return kUsageError;
    case command_request::play:
    case command_request::results:
    case command_request::replay: break;
  }
  for (const std::string& warning : line.warnings) {
    std::fprintf(stderr, "%s\n", warning.c_str());
  }
  try {
    switch (line.request) {
      case command_request::results: return showResults(line);
      case command_request::replay: return replay(line);
      default: return play(line);
    }
  } catch (const std::bad_alloc&) {
    return outOfMemory();
  }
}

}  // namespace

int main(int argc, char* argv[]) { return run(argc, argv); }

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

// The browser page's entry: one seeded game, as "arena --seed N" plays it.
// The page calls it again for every new game, with the runtime kept alive.
extern "C" EMSCRIPTEN_KEEPALIVE int arenaPlaySeeded(const char* seed) {
  const char* const argv[] = {"arena", "--seed", seed};
  return run(3, argv);
}

// The page's replay of a shared game: seed N and its answers as a results
// line writes them (escaped). Returns 0 when the game ended within its
// answers, 1 when they ran out first or were cut at an escape that is none
// (the replay went as far as they go), 2 when seed is no seed.
extern "C" EMSCRIPTEN_KEEPALIVE int arenaReplaySeeded(const char* seed, const char* answers) {
  const char* const argv[] = {"arena", "--seed", seed};
  const command_line line = readCommandLine(3, argv);
  if (!line.seed) {
    return 2;
  }
  bool whole = true;
  const std::string words = unescapedPrefix(answers, whole);
  std::optional<game_record> record;
  try {
    replayAnswers(*line.seed, words, record);
  } catch (const std::bad_alloc&) {
    outOfMemory();
  }
  return whole && record && record->result != game_result::eof ? 0 : 1;
}
#endif
