#ifndef ARENA_RESULTS_KEPT_GAME_H_
#define ARENA_RESULTS_KEPT_GAME_H_

#include "results/room.h"

// The hall of fame's room: the line that a finished game leaves in the
// results file, the table of the best games, and the file itself behind a
// small interface, with one room per platform (posix/, windows/, web/) for
// where and how the file is kept. Nothing here reaches the terminal.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/game_record.h"

// One game as its line in the results file tells it.
struct kept_game {
  std::string version;  // The arena that kept it.
  std::string end;      // When it ended: UTC, as 2026-12-18T22:48:05Z.
  std::string name;
  game_result result = game_result::eof;
  int stage = 0;
  int level = 0;
  int turns = 0;
  int hp = 0;
  int mp = 0;
  // A seeded game's seed and the words it read, one blank between two:
  // its replay. Both or neither.
  std::optional<std::uint32_t> seed;
  std::optional<std::string> answers;
  // An unseeded game's replay: the clock readings that its chance restarted
  // from (see c_random), the C library whose rand drew it, and its words in
  // answers. All three or none, and never with a seed.
  std::optional<std::vector<std::uint32_t>> clock;
  std::optional<std::string> generator;
  // A game whose replay would have made its line too long: kept without it.
  bool replayCut = false;
  // Fields of a later version, kept as they were read and otherwise ignored.
  std::vector<std::pair<std::string, std::string>> others;
};

#endif  // ARENA_RESULTS_KEPT_GAME_H_
