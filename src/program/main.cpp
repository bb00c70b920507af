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

#include "game/c_random.h"
#include "game/game_record.h"
#include "game/seeded_random.h"
#include "game/stages.h"
#include "program/command_line.h"
#include "program/program.h"
#include "results/replay_console.h"
#include "results/results_desk.h"
#include "results/results_place.h"
#include "results/system_wall_clock.h"
#include "terminal/io_failure.h"
#include "terminal/platform_console.h"
#include "text/text_width.h"
#ifdef _WIN32
#include "terminal/windows/utf8_arguments.h"
#endif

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

void tellOnStandardError(const std::string& lines) {
  std::fwrite(lines.data(), 1, lines.size(), stderr);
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

int play(const command_line& line, const results_desk& desk) {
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
    desk.keep(*record, line.seed, con->playedByPlayer());
  }
  return status;
}

int showResults(const command_line& line, const results_desk& desk) {
  std::ostringstream table;
  const int status = desk.show(line.all, table, textColumns);
  const int written = answer(table.str());
  return status != EXIT_SUCCESS ? status : written;
}

int replay(const command_line& line, const results_desk& desk) {
  return desk.replay(line.replay, [](std::uint32_t seed, std::string_view answers) {
    std::optional<game_record> record;
    return replayAnswers(seed, answers, record);
  });
}

}  // namespace

int replayAnswers(std::uint32_t seed, std::string_view answers,
                  std::optional<game_record>& record) {
  try {
    const std::unique_ptr<stream_console> con = openPlatformConsole();
    seeded_random chance(seed);
    replay_console shown(*con, answers);
    return playOn(*con, shown, chance, record);
  } catch (const std::bad_alloc&) {
    return outOfMemory();
  }
}

int runArena(int argc, const char* const* argv) {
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
    const system_wall_clock clock;
    const results_desk desk(openResultsFile, {line.resultsFile, line.noResults}, clock,
                            versionNumber(), tellOnStandardError);
    switch (line.request) {
      case command_request::results: return showResults(line, desk);
      case command_request::replay: return replay(line, desk);
      default: return play(line, desk);
    }
  } catch (const std::bad_alloc&) {
    return outOfMemory();
  }
}

#ifdef _WIN32
// Windows gives the command line in UTF-16; the game reads it in UTF-8.
int wmain(int argc, wchar_t* argv[]) {
  const utf8_arguments line(argc, argv);
  return runArena(line.count(), line.values());
}
#else
int main(int argc, char* argv[]) { return runArena(argc, argv); }
#endif
