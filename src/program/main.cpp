#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "game/c_random.h"
#include "game/game_chance.h"
#include "game/game_record.h"
#include "game/seeded_random.h"
#include "game/stages.h"
#include "program/answer_buffer.h"
#include "program/command_line.h"
#include "program/program.h"
#include "results/replay_console.h"
#include "results/results_desk.h"
#include "results/results_place.h"
#include "results/system_wall_clock.h"
#include "results/wall_clock.h"
#include "terminal/io_failure.h"
#include "terminal/platform_console.h"
#include "terminal/standard_stream.h"
#include "text/text_width.h"
#ifdef _WIN32
#include "terminal/windows/utf8_arguments.h"
#endif

namespace {

constexpr int kUsageError = 2;  // A command line that cannot play, as Unix tools report it.

void tellOnStandardError(const std::string& lines) { writeStandardStream(stderr, lines); }

int failed(const io_failure& failure) {
  tellOnStandardError("arena: " + describe(failure) + "\n");
  return EXIT_FAILURE;
}

// Writes the answer to --help, --version or --results; a refused write is an error.
int answer(const std::string& text) {
  if (!writeStandardStream(stdout, text)) {
    return failed(io_failure{"write", errno});
  }
  return EXIT_SUCCESS;
}

// Runs one of the program's ways in. Memory that runs out ends the program
// as a failure, said on standard error, once the console has been given back
// (playOn): never an exit 0 with the output gone. This is the one place
// where it is caught.
template <typename way_in>
int unlessMemoryRunsOut(const way_in& run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    // Plain ASCII, written as it is: nothing more may be allocated here.
    std::fputs("arena: out of memory\n", stderr);
    return EXIT_FAILURE;
  }
}

// Plays one game on the platform's console with the chance given, reading
// answers in place of the player's when there are some (a replay): its exit
// status, and its record when it ended by itself with nothing failed. The
// console is told before its close whether keeper, the desk that keeps the
// game after it (nullptr: none), will write it.
int playOn(stream_console& con, random_source& chance, std::optional<std::string_view> answers,
           const results_desk* keeper, std::optional<game_record>& record) {
  std::optional<game_record> played;
  try {
    if (answers) {
      replay_console replayed(con, *answers);
      played = playGame(replayed, chance);
    } else {
      played = playGame(con, chance);
    }
  } catch (...) {
    // Whatever ends the game early, memory that runs out above all, the
    // output so far is delivered and the terminal given back first.
    con.expectKeep(false);
    static_cast<void>(con.close());
    throw;
  }
  con.expectKeep(played && keeper != nullptr && keeper->keeps(*played, con.playedByPlayer()));
  if (const std::optional<io_failure> failure = con.close()) {
    return failed(*failure);  // A game that an error ended is not kept.
  }
  record = std::move(played);
  return EXIT_SUCCESS;
}

// Plays seeded game seed again from its answers, on the platform's console.
int replaySeeded(std::uint32_t seed, std::string_view answers, std::optional<game_record>& record) {
  const std::unique_ptr<stream_console> con = openPlatformConsole();
  seeded_random chance(seed);
  return playOn(*con, chance, answers, nullptr, record);
}

// Plays a kept game again from its chance and its answers: a seeded one
// from its seed, an unseeded one with the C library's rand restarted from
// the clock readings that the game took, in their order (past the last
// kept, the last again: a line that was changed replays as far as it goes).
int replayKept(const game_chance& kept, std::string_view answers) {
  std::optional<game_record> record;
  if (kept.seed) {
    return replaySeeded(*kept.seed, answers, record);
  }
  const std::unique_ptr<stream_console> con = openPlatformConsole();
  std::size_t next = 0;
  c_random chance([&kept, &next]() -> std::uint32_t {
    if (kept.clock.empty()) {
      return 0;
    }
    const std::uint32_t reading = kept.clock[std::min(next, kept.clock.size() - 1)];
    ++next;
    return reading;
  });
  return playOn(*con, chance, answers, nullptr, record);
}

int play(const command_line& line, const results_desk& desk) {
  const std::unique_ptr<stream_console> con = openPlatformConsole();
  // One chance or the other, made only when it plays (the C library's is
  // restarted as it is made); it lives until the game ends.
  std::optional<c_random> clockChance;
  std::optional<seeded_random> seededChance;
  random_source* chance = nullptr;
  if (line.seed) {
    chance = &seededChance.emplace(*line.seed);
  } else {
    chance = &clockChance.emplace(calendarSeconds);
  }
  std::optional<game_record> record;
  const int status = playOn(*con, *chance, std::nullopt, &desk, record);
  if (record) {
    game_chance drawn;
    drawn.seed = line.seed;
    if (clockChance) {
      drawn.clock = clockChance->readings();
      drawn.clockComplete = clockChance->readingsComplete();
      drawn.generator = c_random::generator();
    }
    // Only the write waits for the console's guard; where it stands is read after.
    desk.keep(*record, drawn, con->playedByPlayer(),
              [&con](const std::function<void()>& write) { con->keepUnlessEnded(write); });
  }
  return status;
}

// The table goes out as it is made: the table of every game may be longer
// than the memory of the program.
int showResults(const command_line& line, const results_desk& desk) {
  answer_buffer table(stdout);
  std::ostream out(&table);
  const int status = desk.show(line.all, out, textColumns);
  const int written = table.finish() ? EXIT_SUCCESS : failed(io_failure{"write", table.error()});
  return status != EXIT_SUCCESS ? status : written;
}

int replay(const command_line& line, const results_desk& desk) {
  if (line.shared) {
    // A shared link carries its game whole: no results file is read.
    std::optional<game_record> record;
    return replaySeeded(line.shared->seed, line.shared->answers, record);
  }
  return desk.replay(line.replay, replayKept);
}

// The hall of fame for the results file that line names, or the player's own.
results_desk deskFor(const command_line& line, const wall_clock& clock) {
#ifdef __EMSCRIPTEN__
  constexpr bool kTellWhereKept = false;  // The page lists its kept games itself.
#else
  constexpr bool kTellWhereKept = true;
#endif
  return {openResultsFile,
          {line.resultsFile, line.noResults, kTellWhereKept},
          clock,
          versionNumber(),
          tellOnStandardError};
}

// The command line's way in: reads it, and answers it, plays, shows the
// results or replays a kept game.
int run(int argc, const char* const* argv) {
  const command_line line = readCommandLine(argc, argv);
  switch (line.request) {
    case command_request::help: return answer(usageText());
    case command_request::version: return answer(versionText());
    case command_request::error: tellOnStandardError(line.error + "\n"); return kUsageError;
    case command_request::play:
    case command_request::results:
    case command_request::replay: break;
  }
  for (const std::string& warning : line.warnings) {
    tellOnStandardError(warning + "\n");
  }
  const system_wall_clock clock;
  const results_desk desk = deskFor(line, clock);
  switch (line.request) {
    case command_request::results: return showResults(line, desk);
    case command_request::replay: return replay(line, desk);
    default: return play(line, desk);
  }
}

}  // namespace

int replayAnswers(std::uint32_t seed, std::string_view answers,
                  std::optional<game_record>& record) {
  return unlessMemoryRunsOut([&] { return replaySeeded(seed, answers, record); });
}

int runArena(int argc, const char* const* argv) {
  return unlessMemoryRunsOut([&] { return run(argc, argv); });
}

int playSeededGame(std::uint32_t seed) {
  return unlessMemoryRunsOut([seed] {
    command_line line;
    line.seed = seed;
    const system_wall_clock clock;
    const results_desk desk = deskFor(line, clock);
    return play(line, desk);
  });
}

// The page has no command line: its script calls its own ways in
// (program/web/page_entries.cpp), which reach only what they play.
#ifdef _WIN32
// Windows gives the command line in UTF-16; the game reads it in UTF-8.
int wmain(int argc, wchar_t* argv[]) {
  const utf8_arguments line(argc, argv);
  return runArena(line.count(), line.values());
}
#elif !defined(__EMSCRIPTEN__)
int main(int argc, char* argv[]) { return runArena(argc, argv); }
#endif
