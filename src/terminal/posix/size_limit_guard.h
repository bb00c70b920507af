#ifndef ARENA_TERMINAL_POSIX_SIZE_LIMIT_GUARD_H_
#define ARENA_TERMINAL_POSIX_SIZE_LIMIT_GUARD_H_

#include "terminal/posix/room.h"

#include <csignal>

// For its life, a write past the limit on a file's size (ulimit -f) fails
// with EFBIG, as any failed write does, where SIGXFSZ would end the game
// without a word: the game says why it stops, or why its result was not
// kept, and ends with its own status. Only a SIGXFSZ at its default action
// is ignored so; one ignored or handled by someone else stays so.
class size_limit_guard {
 public:
  size_limit_guard();
  // Gives SIGXFSZ back its action.
  ~size_limit_guard();

  size_limit_guard(const size_limit_guard&) = delete;
  size_limit_guard& operator=(const size_limit_guard&) = delete;

 private:
  bool ignored_ = false;        // Whether the guard ignores SIGXFSZ.
  struct sigaction before_ {};  // Its action as the guard found it.
};

#endif  // ARENA_TERMINAL_POSIX_SIZE_LIMIT_GUARD_H_
