#ifndef ARENA_TERMINAL_POSIX_TERMINAL_MODE_H_
#define ARENA_TERMINAL_POSIX_TERMINAL_MODE_H_

#include "terminal/posix/room.h"

#include <termios.h>  // for termios

#include "system/posix/system_calls.h"
#include "terminal/posix/undo_stack.h"

// The terminal's mode while the game holds it for a player: the player's
// own, kept as a step on the undo stack before the game's is set, and the
// game's, which the step keeps as the mode that the game set last, so that
// a continue can tell whether someone else (a shell, after a stop that no
// program can catch) has set another since.
class terminal_mode {
 public:
  terminal_mode(system_calls& calls, int fd) : calls_(calls), fd_(fd) {}

  // The player's mode with what the game wants of it: NOFLSH while its
  // screen is shown, key mode while a pause waits.
  static termios gameMode(const termios& player, bool screen, bool keys);

  // The step that keeps the player's mode, recorded now if it is not yet;
  // nullptr when the mode cannot be read or kept.
  const undo_stack::step* keepPlayers(undo_stack& undo);
  // Sets the game's mode, kept on the undo stack as the mode that the game
  // set last; false when the terminal refuses.
  static bool set(undo_stack& undo, const termios& mode);
  // Gives the player's mode back, where it is the latest change.
  static void giveBackIfLatest(undo_stack& undo);
  // Whether the game holds a mode and the terminal is still in it, as the
  // game set it last.
  bool isTheGames(const undo_stack& undo);

 private:
  system_calls& calls_;
  const int fd_;
};

#endif  // ARENA_TERMINAL_POSIX_TERMINAL_MODE_H_
