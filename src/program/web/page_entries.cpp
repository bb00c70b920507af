// The page's ways in, called by its script (web/arena-page.js) in place of
// main: a new game, and a shared game's replay. They are the program's own,
// built into it beside main.cpp.
#include <emscripten.h>

#include <cstdint>
#include <optional>
#include <string>

#include "game/game_record.h"
#include "program/command_line.h"
#include "program/program.h"
#include "results/result_line.h"

namespace {

constexpr int kNoSeed = 2;  // As the command line's usage error.

}  // namespace

// One seeded game, as "arena --seed N" plays it. The page calls it again for
// every new game, with the runtime kept alive. It reads the seed as the
// command line does, and nothing else of it, so the page carries no other
// answer of the command line; its script asks only for seeds that it has
// read by the same rule (returns 2 for one that is none).
extern "C" EMSCRIPTEN_KEEPALIVE int arenaPlaySeeded(const char* seed) {
  const std::optional<std::uint32_t> number = readSeed(seed);
  return number ? playSeededGame(*number) : kNoSeed;
}

// The replay of a shared game: seed N and its answers as a results line
// writes them (escaped). Returns 0 when the game ended within its answers,
// 1 when they ran out first or were cut at an escape that is none (the
// replay went as far as they go), 2 when seed is no seed.
extern "C" EMSCRIPTEN_KEEPALIVE int arenaReplaySeeded(const char* seed, const char* answers) {
  const std::optional<std::uint32_t> number = readSeed(seed);
  if (!number) {
    return kNoSeed;
  }
  bool whole = true;
  const std::string words = unescapedPrefix(answers, whole);
  std::optional<game_record> record;
  replayAnswers(*number, words, record);
  return whole && record && record->result != game_result::eof ? 0 : 1;
}
