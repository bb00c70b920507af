#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "command_line.h"
#include "game/c_random.h"
#include "game/seeded_random.h"
#include "game/stages.h"
#include "terminal/io_failure.h"
#include "terminal/platform_console.h"

namespace {

constexpr int kUsageError = 2;  // A command line that cannot play, as Unix tools report it.

int failed(const io_failure& failure) {
  std::fprintf(stderr, "arena: %s\n", describe(failure).c_str());
  return EXIT_FAILURE;
}

// Writes the answer to --help or --version; a refused write is an error.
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

// Plays one game on the real streams; its exit status.
int play(const command_line& line) {
  const std::unique_ptr<stream_console> con = openPlatformConsole();
  // One chance or the other; both live until the game ends.
  c_random clockChance;
  std::optional<seeded_random> seededChance;
  random_source* chance = &clockChance;
  if (line.seed) {
    chance = &seededChance.emplace(*line.seed);
  }
  // Memory that runs out ends the game as a failure, once the terminal is
  // given back: never an exit 0 with the output gone.
  bool memoryRanOut = false;
  try {
    playGame(*con, *chance);
  } catch (const std::bad_alloc&) {
    memoryRanOut = true;
  }
  std::optional<io_failure> failure;
  try {
    failure = con->close();
  } catch (const std::bad_alloc&) {
    memoryRanOut = true;
  }
  if (memoryRanOut) {
    return outOfMemory();
  }
  return failure ? failed(*failure) : EXIT_SUCCESS;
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
    case command_request::play: break;
  }
  for (const std::string& warning : line.warnings) {
    std::fprintf(stderr, "%s\n", warning.c_str());
  }
  try {
    return play(line);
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
#endif
