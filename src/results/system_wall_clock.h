#ifndef ARENA_RESULTS_SYSTEM_WALL_CLOCK_H_
#define ARENA_RESULTS_SYSTEM_WALL_CLOCK_H_

#include "results/room.h"

#include <cstdint>

#include "results/wall_clock.h"

// The system's clock, as the standard library reads it.
class system_wall_clock : public wall_clock {
 public:
  std::int64_t now() const override;
};

#endif  // ARENA_RESULTS_SYSTEM_WALL_CLOCK_H_
