#ifndef ARENA_GAME_RANDOM_SOURCE_H_
#define ARENA_GAME_RANDOM_SOURCE_H_

#include "game/room.h"

// Every chance decision of the game draws from here.
class random_source {
 public:
  virtual ~random_source() = default;

  // Restarts the sequence, as each normal attack does: from the calendar
  // time in an unseeded game, from the seed in a seeded one.
  virtual void reseed() = 0;

  // One draw, a number from 0 to the source's largest (RAND_MAX for the C
  // library's); callers reduce it with %.
  virtual int draw() = 0;
};

#endif  // ARENA_GAME_RANDOM_SOURCE_H_
