#ifndef ARENA_TERMINAL_POSIX_TERMINAL_IO_H_
#define ARENA_TERMINAL_POSIX_TERMINAL_IO_H_

#include "terminal/posix/room.h"

#include <sys/ioctl.h>  // for winsize
#include <sys/types.h>  // for ssize_t

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <string_view>

#include "system/posix/system_calls.h"
#include "terminal/posix/undo_stack.h"

// The POSIX console's reads and writes, none of which ever waits: the game
// waits in the watch's one wait alone. While a player may come, they go
// through a description of the terminal of the game's own, opened anew by
// the terminal's name and non-blocking once, so that the shell's is never
// left so; where it cannot be opened, the shell's descriptor is made
// non-blocking for the moment of each call, its flags a step on the undo
// stack. Without a watch (no player can come) the calls are the plain ones.
//
// The game reads and writes only once it has found itself in the
// foreground; yet the terminal may be taken from it between that look and
// the call (a stop and a bg, or another job's tcsetpgrp). The kernel would
// then stop the game inside the call, with its mode and its screen still
// held, left to the shell. So, while watched, these calls are made with the
// terminal's stops blocked: a read in the background is refused instead
// (EIO); a write goes on to the game's own screen, as it does without
// tostop. The game's next look at the terminal gives it back whole, and
// only then lets the kernel stop it.
class terminal_io {
 public:
  struct result {
    ssize_t done;  // The call's result.
    int error;     // errno, when done is below 0.
  };

  terminal_io(system_calls& calls, int inFd, int outFd)
      : calls_(calls), inFd_(inFd), outFd_(outFd) {}
  ~terminal_io() { closeOwn(); }
  terminal_io(const terminal_io&) = delete;
  terminal_io& operator=(const terminal_io&) = delete;

  // Opens the game's own description, for the length of a watch.
  void openOwn();
  // Closes it, as the watch ends.
  void closeOwn();

  // undo: the watch's stack, or nullptr without a watch.
  result read(void* into, std::size_t size, undo_stack* undo);
  result write(std::string_view bytes, undo_stack* undo);
  // Makes fd non-blocking, its flags kept on undo; true when they are to be
  // given back (undo.undoLatest()) after the call.
  bool startNonBlocking(int fd, undo_stack* undo);

  // Writes a line at once or not at all (the wait for room is the one
  // wait's alone), to fd: standard error, where a player is told something.
  // Where that is the game's terminal too (the shell's description of it,
  // as a rule), the line goes through the game's own description, so that
  // the shell's is never made non-blocking for it.
  void tell(int fd, std::string_view line, undo_stack& undo);

  // The call made with the terminal's stop signal (SIGTTIN or SIGTTOU)
  // blocked, where holds: while a player may be at the terminal (with no
  // watch, the game never looks, and takes the kernel's stops as any
  // program does). Its result, with errno.
  template <typename Call>
  static result withStopHeld(int stop, bool holds, Call call) {
    sigset_t held;
    sigset_t before;
    sigemptyset(&held);
    sigaddset(&held, stop);
    const bool blocked = holds && sigprocmask(SIG_BLOCK, &held, &before) == 0;
    const ssize_t done = call();
    const int error = done < 0 ? errno : 0;
    if (blocked) {
      sigprocmask(SIG_SETMASK, &before, nullptr);
    }
    return {done, error};
  }

  // Whether two descriptors are of the same terminal device, through
  // whichever descriptions.
  static bool sameDevice(system_calls& calls, int one, int other);

  // How many bytes wait to be read; 0 when it cannot tell.
  std::size_t bytesWaiting();
  // Whether the input reads in lines (or its mode cannot be read).
  bool readsLines();
  // The terminal's rows and columns; 0 by 0 when it does not tell them.
  winsize size();
  // Where the alternate screen's leave sequence is written as it is undone.
  int screenFd() const { return ownFd_ >= 0 ? ownFd_ : outFd_; }

 private:
  system_calls& calls_;
  const int inFd_;
  const int outFd_;
  int ownFd_ = -1;  // The game's own non-blocking description, while watched.
};

#endif  // ARENA_TERMINAL_POSIX_TERMINAL_IO_H_
