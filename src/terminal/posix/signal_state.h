#ifndef ARENA_TERMINAL_POSIX_SIGNAL_STATE_H_
#define ARENA_TERMINAL_POSIX_SIGNAL_STATE_H_

// The one place for what the signal handlers share with the game, for the
// two files of the signal watch: signal_watch.cpp (the handlers and what
// installs them) and terminal_modes.cpp (the modes and screens the game
// takes and gives back). Nothing else includes it.

#include <termios.h>  // for termios

#include <csignal>

// Everything that a handler touches, in one place. The descriptors are fixed
// while a watch lives; the flags and playerMode change only with the watched
// signals blocked, or inside a handler (which blocks them all too).
struct handler_state {
  int terminal = -1;     // Where the player's mode is given back.
  int leaveFd = -1;      // The terminal again, non-blocking: a handler never waits.
  int wakeWrite = -1;    // A byte here wakes the game's wait.
  termios playerMode{};  // The player's mode, valid while modeChanged.
  volatile sig_atomic_t modeChanged = 0;  // The terminal is in a mode of the game's.
  volatile sig_atomic_t screenShown = 0;  // The alternate screen is shown.
  volatile sig_atomic_t nonCanonicalWanted = 0;
  volatile sig_atomic_t screenWanted = 0;
  volatile sig_atomic_t redrawAsked = 0;
  volatile sig_atomic_t stops = 0;
  volatile sig_atomic_t continues = 0;
};
extern handler_state handlerState;

// The player's mode with what the game wants of it.
termios gameMode(const termios& player, bool screen, bool nonCanonical);

// The game's own mode calls, which retry a signal's interruption; a
// handler's own call tries once.
int getMode(int fd, termios& mode);
int setMode(int fd, const termios& mode);

// While one lives, no watched signal is handled: they wait until it ends.
class blocked_signals {
 public:
  explicit blocked_signals(const sigset_t& watched) { sigprocmask(SIG_BLOCK, &watched, &before_); }
  ~blocked_signals() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  blocked_signals(const blocked_signals&) = delete;
  blocked_signals& operator=(const blocked_signals&) = delete;

 private:
  sigset_t before_{};
};

#endif  // ARENA_TERMINAL_POSIX_SIGNAL_STATE_H_
