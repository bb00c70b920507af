#include <algorithm>
#include <cerrno>
#include <clocale>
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
#include "program.h"
#include "results/replay_console.h"
#include "results/results_desk.h"
#include "results/results_place.h"
#include "results/system_wall_clock.h"
#include "terminal/io_failure.h"
#include "terminal/platform_console.h"
#include "terminal/standard_stream.h"
#include "text/text_width.h"
#include "text/utf8.h"
#ifdef _WIN32
#include "terminal/windows/utf8_arguments.h"
#elif !defined(__EMSCRIPTEN__)
#include <langinfo.h>
#include <unistd.h>
#endif

namespace {

constexpr int kUsageError = 2;  // A command line that cannot play, as Unix tools report it.

#if defined(_WIN32) || defined(__EMSCRIPTEN__)
// The Windows console is written in UTF-16 and the page takes UTF-8: both
// show every character, whatever the locale.
bool playersCharsetIsUtf8() { return true; }
bool isTerminal(std::FILE* /*stream*/) { return false; }
#else
// Whether a character set's name, as nl_langinfo or a locale's name after
// its dot gives it, is UTF-8 ("UTF-8", "utf8", in any case).
bool namesUtf8(std::string_view charset) {
  std::string folded;
  for (const char c : charset) {
    if (c != '-') {
      folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return folded == "utf8";
}

// Whether the player's terminal shows UTF-8, as the locale says: the
// character set of LC_CTYPE that LC_ALL, LC_CTYPE and LANG choose, asked
// the standard way, from the C library (setlocale, then nl_langinfo). The
// game itself runs in the C locale: the player's is taken for this question
// alone and put back at once, so that nothing else (a stream's numbers, the
// spaces between words) ever follows it. A locale that is named but not
// installed cannot be taken; then its name says the set, as "en_US.UTF-8"
// does, since the terminal shows what the player chose all the same.
bool playersCharsetIsUtf8() {
  const char* const before = std::setlocale(LC_CTYPE, nullptr);
  const std::string kept = before != nullptr ? before : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8 = namesUtf8(nl_langinfo(CODESET));
  } else {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* const value = std::getenv(variable);
      if (value != nullptr && *value != '\0') {
        const std::string_view name(value);
        const std::size_t dot = name.find('.');
        utf8 = dot != std::string_view::npos &&
               namesUtf8(name.substr(dot + 1, name.find('@', dot) - dot - 1));
        break;
      }
    }
  }
  std::setlocale(LC_CTYPE, kept.c_str());
  return utf8;
}

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }
#endif

// What a terminal of the player's character set is shown of the program's
// lines: the lines as they are in UTF-8, and otherwise each character
// outside ASCII as a "?" for each of its columns, as the game's screens are.
// What the lines quote from outside is cleaned by the name rule already.
std::string shownOn(std::FILE* stream, bool utf8, const std::string& lines) {
  if (utf8 || !isTerminal(stream)) {
    return lines;
  }
  std::string shown;
  std::string_view rest = lines;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    shown += printableInAscii(rest.substr(0, end), characterColumns);
    if (end < rest.size()) {
      shown += '\n';
    }
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return shown;
}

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

int outOfMemory() {
  writeStandardStream(stderr, "arena: out of memory\n");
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

int play(const command_line& line, const results_desk& desk, bool utf8) {
  const std::unique_ptr<stream_console> con = openPlatformConsole(utf8);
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

int showResults(const command_line& line, const results_desk& desk, bool utf8) {
  std::ostringstream table;
  const int status = desk.show(line.all, table, textColumns);
  const int written = answer(shownOn(stdout, utf8, table.str()));
  return status != EXIT_SUCCESS ? status : written;
}

int replayOn(bool utf8, std::uint32_t seed, std::string_view answers,
             std::optional<game_record>& record) {
  try {
    const std::unique_ptr<stream_console> con = openPlatformConsole(utf8);
    seeded_random chance(seed);
    replay_console shown(*con, answers);
    return playOn(*con, shown, chance, record);
  } catch (const std::bad_alloc&) {
    return outOfMemory();
  }
}

int replay(const command_line& line, const results_desk& desk, bool utf8) {
  return desk.replay(line.replay, [utf8](std::uint32_t seed, std::string_view answers) {
    std::optional<game_record> record;
    return replayOn(utf8, seed, answers, record);
  });
}

}  // namespace

int replayAnswers(std::uint32_t seed, std::string_view answers,
                  std::optional<game_record>& record) {
  return replayOn(playersCharsetIsUtf8(), seed, answers, record);
}

int runArena(int argc, const char* const* argv) {
  const command_line line = readCommandLine(argc, argv);
  const bool utf8 = playersCharsetIsUtf8();
  // Messages that quote an argument, a path or a kept line's words.
  const auto tell = [utf8](const std::string& lines) {
    tellOnStandardError(shownOn(stderr, utf8, lines));
  };
  switch (line.request) {
    case command_request::help: return answer(usageText());
    case command_request::version: return answer(versionText());
    case command_request::error: tell(line.error + "\n"); return kUsageError;
    case command_request::play:
    case command_request::results:
    case command_request::replay: break;
  }
  for (const std::string& warning : line.warnings) {
    tell(warning + "\n");
  }
  try {
    const system_wall_clock clock;
    const results_desk desk(openResultsFile, {line.resultsFile, line.noResults}, clock,
                            versionNumber(), tell);
    switch (line.request) {
      case command_request::results: return showResults(line, desk, utf8);
      case command_request::replay: return replay(line, desk, utf8);
      default: return play(line, desk, utf8);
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
