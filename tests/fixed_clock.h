#ifndef ARENA_TESTS_FIXED_CLOCK_H_
#define ARENA_TESTS_FIXED_CLOCK_H_

#include <cstdint>

#include "results/wall_clock.h"

// A clock that always says 2026-12-18T22:48:05Z.
class fixed_clock : public wall_clock {
 public:
  std::int64_t now() const override { return 1797634085; }
};

#endif  // ARENA_TESTS_FIXED_CLOCK_H_
