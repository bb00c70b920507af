#ifndef ARENA_TERMINAL_POSIX_SIGNAL_WATCH_H_
#define ARENA_TERMINAL_POSIX_SIGNAL_WATCH_H_

#include "terminal/posix/room.h"

#include <poll.h>  // for pollfd

#include <csignal>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include "system/posix/system_calls.h"
#include "terminal/posix/undo_stack.h"

// For the length of a game at a terminal, the signals that would end or
// stop it are the game's, so that the terminal is given back first: the
// changes on the undo stack, rolled back. Only signals at their default
// action are taken over; one ignored (nohup's hang-up) or handled by
// someone else (a sanitizer, a profiler) stays so.
//
// - The asynchronous ones (interrupt, quit, terminate, hang-up, the
//   keyboard's stop, continue, resize, the timers', the users' and the
//   real-time ones) are blocked all along, except inside wait, the one
//   place where they are taken. Their handlers note what came, but for
//   those that end the game: their handler rolls the terminal back and ends
//   the game by that very signal, while any other waits, blocked. On
//   Linux the end of the game's parent comes as one of them too, and only
//   ends the wait, so that the game asks whether its shell has gone.
// - The faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) and
//   SIGABRT come from the program itself, where it is: blocked, a fault
//   kills at once, without any handler. So they are never blocked, and
//   their handler, which runs on a stack of its own, rolls back too.
// - SIGTTIN and SIGTTOU stay the kernel's: it stops a background game that
//   reads the terminal, or writes with tostop, as it stops any program.
class signal_watch {
 public:
  // What the signals taken so far ask of the game.
  struct asked {
    bool stop = false;       // Ctrl-Z, or a SIGTSTP sent.
    bool continued = false;  // After a stop, or any SIGCONT.
    bool resized = false;    // The terminal's size changed.
  };

  // Watches for the game, whose terminal changes go on undo(); nullptr
  // while another watch lives (the handlers serve one game).
  static std::unique_ptr<signal_watch> start(system_calls& calls);
  // Rolls back what is left, then gives every signal back its action and
  // lets in any that came meanwhile.
  ~signal_watch();

  signal_watch(const signal_watch&) = delete;
  signal_watch& operator=(const signal_watch&) = delete;

  undo_stack& undo() { return undo_; }

  // The one wait, where the watched signals are let in: ppoll on ready,
  // until timeout (nullptr: none). Its result and errno are ppoll's.
  int wait(pollfd& ready, const timespec* timeout);
  // Whether a watched signal has come and waits to be let in.
  bool signalWaits() const;
  // What the signals taken since the last call ask for.
  static asked take();
  // Stops the game by SIGTSTP, as the shell's job that it is, inside the
  // one wait; returns once it is continued (that continue is not noted
  // again), or at once where no stop can come (the kernel drops the stops
  // of an orphaned process group). The terminal must be given back first.
  void stop();

 private:
  explicit signal_watch(system_calls& calls);
  void catchSignals();

  system_calls& calls_;
  undo_stack undo_;
  std::vector<std::pair<int, struct sigaction>> previous_;  // The signals taken over, as they were.
  sigset_t blocked_{};                                      // The asynchronous signals taken over.
  sigset_t before_{};                 // The mask the game started with, let in by the wait.
  std::unique_ptr<char[]> altStack_;  // Where the handlers run, even when the stack is spent.
  stack_t previousAltStack_{};
};

#endif  // ARENA_TERMINAL_POSIX_SIGNAL_WATCH_H_
