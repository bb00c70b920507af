#ifndef ARENA_GAME_C_RANDOM_H_
#define ARENA_GAME_C_RANDOM_H_

#include "game/room.h"

#include "game/random_source.h"

// The C library's generator: std::srand(std::time(nullptr)) and std::rand().
// The chance of an unseeded game; the rules never read the clock themselves.
class c_random : public random_source {
 public:
  void reseed() override;
  int draw() override;
};

#endif  // ARENA_GAME_C_RANDOM_H_
