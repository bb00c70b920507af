#ifndef ARENA_GAME_GAME_CHANCE_H_
#define ARENA_GAME_GAME_CHANCE_H_

#include "game/room.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Where a game's chance came from, which with its answers plays it again: a
// seeded game's seed, or else the clock readings that each restart of the C
// library's rand took (see c_random), and the C library that drew them.
struct game_chance {
  std::optional<std::uint32_t> seed;
  std::vector<std::uint32_t> clock;  // An unseeded game's readings, in order.
  bool clockComplete = true;         // False when more came than were kept.
  std::string generator;             // The C library, as "glibc 2.36".
};

#endif  // ARENA_GAME_GAME_CHANCE_H_
