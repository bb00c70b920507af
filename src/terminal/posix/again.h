#ifndef ARENA_TERMINAL_POSIX_AGAIN_H_
#define ARENA_TERMINAL_POSIX_AGAIN_H_

#include "terminal/posix/room.h"

#include <cerrno>

// A call made again for as long as a signal interrupts it.
template <typename Call>
auto again(Call call) {
  decltype(call()) result{};
  while ((result = call()) < 0 && errno == EINTR) {
  }
  return result;
}

#endif  // ARENA_TERMINAL_POSIX_AGAIN_H_
