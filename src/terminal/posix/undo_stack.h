#ifndef ARENA_TERMINAL_POSIX_UNDO_STACK_H_
#define ARENA_TERMINAL_POSIX_UNDO_STACK_H_

#include "terminal/posix/room.h"

#include <sys/types.h>  // for ssize_t
#include <termios.h>    // for termios

#include <array>
#include <csignal>
#include <cstddef>
#include <ctime>

#include "system/posix/system_calls.h"

// What the game has changed on its terminal, as steps to undo, the latest
// on top: a fixed array of plain records that a signal handler can walk at
// any moment. A step is recorded before its change is made and removed once
// it is undone, so that an undo from any point gives back exactly what the
// game found. A normal end, a stop and a fatal signal all give the terminal
// back the one way, rollBack.
class undo_stack {
 public:
  enum class change : unsigned char {
    mode,    // The terminal's mode; the player's is kept.
    screen,  // The alternate screen is shown.
    flags,   // A descriptor's file status flags; the player's are kept.
  };
  struct step {
    change what;
    int fd;
    termios mode;   // For a mode: the player's.
    int flags;      // For flags: the player's.
    termios set{};  // For a mode: the one that the game set last (at first, the player's).
  };
  // The most changes held at once: the mode, the screen and the flags.
  static constexpr std::size_t kDepth = 4;
  // How long the game's mode outlasts its screen, so that the terminal can
  // pass the leave sequence on before a Ctrl-C could drop it.
  static constexpr timespec kLeaveGrace{0, 20'000'000};
  // How many times a leave that takes nothing while the terminal has room
  // (another program's write holds it: the shell's prompt) is made, and the
  // pause before each again, so that the other write can end: the grace.
  static constexpr int kLeaveTries = 10;
  static constexpr timespec kLeavePause{0, 2'000'000};

  explicit undo_stack(system_calls& calls) : calls_(calls) {}
  undo_stack(const undo_stack&) = delete;
  undo_stack& operator=(const undo_stack&) = delete;

  // Records a change that is about to be made; false when there is no room
  // for it (and then it must not be made).
  bool push(const step& next);
  // Undoes the latest change.
  void undoLatest();
  // Removes the latest change from the record, not undone: the game has
  // undone it in its own drawing, which has gone out.
  void forgetLatest();
  // Undoes every change, the latest first. Async-signal-safe.
  void rollBack();
  // Sets the game's mode on the terminal of the mode step, kept as the
  // mode that the game set last; false (with errno) when the terminal
  // refuses it.
  bool setMode(const termios& mode);

  // Whether two modes are the same in every field that a program can set.
  static bool sameMode(const termios& a, const termios& b);

  // The latest change, or nullptr when the terminal is as the game found it.
  const step* latest() const;
  // The change of that kind, or nullptr.
  const step* find(change what) const;

 private:
  void undo(const step& done);
  void giveModeBack(const step& done);
  void letTheLeavePass();
  void leaveScreen(int fd);
  ssize_t writeOnce(int fd, const char* bytes, std::size_t size);
  bool writeAtOnce(int fd, const char* bytes, std::size_t size);
  bool roomComes(int fd);

  system_calls& calls_;
  std::array<step, kDepth> steps_{};
  volatile sig_atomic_t depth_ = 0;  // How many steps are recorded.
  // The game is setting its mode: the mode step's last set is not to be read.
  volatile sig_atomic_t settingMode_ = 0;
};

#endif  // ARENA_TERMINAL_POSIX_UNDO_STACK_H_
