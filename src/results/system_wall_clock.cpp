/*
 * Reads the standard library's system clock and cuts it to whole seconds.
 */
#include "results/system_wall_clock.h"

#include <chrono>

std::int64_t system_wall_clock::now() const {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count();
}
