#ifndef ARENA_GAME_SEEDED_RANDOM_H_
#define ARENA_GAME_SEEDED_RANDOM_H_

#include "game/room.h"

#include <cstdint>

#include "game/lazy_mt19937.h"
#include "game/random_source.h"

// The chance of a seeded game: the same seed gives the same draws on every
// platform and with every standard library, because the C++ standard fixes
// std::mt19937's output exactly (the C library's rand differs between
// platforms, and so do the standard's distributions, which are not used).
//
// A draw is the engine's 32-bit output shifted right by one, 0 to 2^31 - 1,
// which the game reduces with % as it reduces rand's. Where an unseeded game
// restarts from the clock at each normal attack, the k-th restart of a
// seeded one (k = 1, 2, ...) seeds the engine with seed xor (k * 0x9E3779B9),
// modulo 2^32: each normal attack starts a sequence of its own, which depends
// only on the seed and on how many normal attacks came before.
class seeded_random : public random_source {
 public:
  explicit seeded_random(std::uint32_t seed);

  void reseed() override;
  int draw() override;

 private:
  std::uint32_t seed_;
  std::uint32_t reseeds_ = 0;
  lazy_mt19937 engine_;  // std::mt19937's outputs, cheap to seed again.
};

#endif  // ARENA_GAME_SEEDED_RANDOM_H_
