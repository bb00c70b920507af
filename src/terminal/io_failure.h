#ifndef ARENA_TERMINAL_IO_FAILURE_H_
#define ARENA_TERMINAL_IO_FAILURE_H_

#include "terminal/room.h"

#include <string>

// A read or a write that the system refused: what was tried and the system's
// reason (an errno value).
struct io_failure {
  const char* operation;  // "read" or "write"
  int error;
  const char* reason = nullptr;  // The game's own words for it, in place of the system's.
};

// The failure as the one line a Unix program prints for it, after its name:
// "write error: No space left on device"; with a reason, that reason.
std::string describe(const io_failure& failure);

#endif  // ARENA_TERMINAL_IO_FAILURE_H_
