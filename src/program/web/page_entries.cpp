// The page's ways in, called by its script (web/arena-page.js) in place of
// main: a new game, and a shared game's replay. They are the program's own,
// built into it beside main.cpp.
#include <emscripten.h>

#include <optional>
#include <string>

#include "game/game_record.h"
#include "program/command_line.h"
#include "program/program.h"
#include "results/result_line.h"

// One seeded game, as "arena --seed N" plays it. The page calls it again for
// every new game, with the runtime kept alive.
extern "C" EMSCRIPTEN_KEEPALIVE int arenaPlaySeeded(const char* seed) {
  const char* const argv[] = {"arena", "--seed", seed};
  return runArena(3, argv);
}

// The replay of a shared game: seed N and its answers as a results line
// writes them (escaped). Returns 0 when the game ended within its answers,
// 1 when they ran out first or were cut at an escape that is none (the
// replay went as far as they go), 2 when seed is no seed.
extern "C" EMSCRIPTEN_KEEPALIVE int arenaReplaySeeded(const char* seed, const char* answers) {
  const char* const argv[] = {"arena", "--seed", seed};
  const command_line line = readCommandLine(3, argv);
  if (!line.seed) {
    return 2;
  }
  bool whole = true;
  const std::string words = unescapedPrefix(answers, whole);
  std::optional<game_record> record;
  replayAnswers(*line.seed, words, record);
  return whole && record && record->result != game_result::eof ? 0 : 1;
}
