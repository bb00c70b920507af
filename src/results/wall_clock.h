#ifndef ARENA_RESULTS_WALL_CLOCK_H_
#define ARENA_RESULTS_WALL_CLOCK_H_

#include "results/room.h"

#include <cstdint>
#include <string>

// The time of day, for the end of a kept game: the system's clock in the
// program, a fixed one in tests.
class wall_clock {
 public:
  virtual ~wall_clock() = default;
  // Seconds since 1970-01-01 00:00:00 UTC.
  virtual std::int64_t now() const = 0;
};

// A time in seconds since 1970 as UTC in ISO 8601: 2026-12-18T22:48:05Z.
std::string utcText(std::int64_t seconds);

#endif  // ARENA_RESULTS_WALL_CLOCK_H_
