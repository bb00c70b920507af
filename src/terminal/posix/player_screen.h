#ifndef ARENA_TERMINAL_POSIX_PLAYER_SCREEN_H_
#define ARENA_TERMINAL_POSIX_PLAYER_SCREEN_H_

#include "terminal/posix/room.h"

#include <sys/ioctl.h>  // for winsize

#include <cstddef>
#include <string_view>

#include "terminal/posix/terminal_io.h"
#include "terminal/posix/undo_stack.h"
#include "terminal/screen_buffer.h"

// Where a player's game draws its screens, which the game draws of its own
// for a TERM other than "dumb". Where the terminal holds a whole turn (or
// does not tell its size), that is in the alternate screen, a step on the
// undo stack, entered with the cursor home; on a shorter or narrower
// terminal it is on the player's own screen, so that the terminal's
// scroll-back keeps the top of a screen taller than the terminal. A
// terminal too small even for a question's screen is told so, once.
class player_screen {
 public:
  // held: the console's held output, where the screens are drawn.
  // fullScreen: whether the game draws screens of its own. errFd: where a
  // terminal too small is told (standard error), or -1 for nowhere.
  player_screen(screen_buffer& held, terminal_io& io, bool fullScreen, int errFd)
      : held_(held), io_(io), fullScreen_(fullScreen), errFd_(errFd) {}

  // For a player, once the mode is the game's: the screen that the
  // terminal's size calls for, then the drawing that a signal asked for.
  // terminal: whether the output is a terminal.
  void fit(undo_stack& undo, bool terminal);
  // A resize, a stop or a continue onto a taken terminal: the screen is to
  // be drawn again, whole, once the terminal is taken again.
  void wantRedraw() { redrawWanted_ = true; }
  // Whether a redraw is wanted, and not drawn yet.
  bool redrawWanted() const { return redrawWanted_; }
  // Some output has gone out: written bytes, through the watch's undo
  // (nullptr without a watch).
  void passed(std::size_t written, undo_stack* undo);
  // The terminal is given back, which leaves the alternate screen itself.
  void givenBack() { leaveHeld_ = 0; }
  // Whether the game draws screens of its own.
  bool fullScreen() const { return fullScreen_; }

  // Whether the alternate screen is shown.
  static bool shown(const undo_stack* undo);
  // What a clear writes. terminal: whether the output is a terminal;
  // undo: the watch's stack, or nullptr; player: whether the game holds the
  // terminal for a player now.
  std::string_view clearBytes(bool terminal, const undo_stack* undo, bool player) const;

 private:
  void tellTheSize(undo_stack& undo, const winsize& size);
  void enter(undo_stack& undo);
  void leave(const undo_stack& undo);
  void drawAgain(const undo_stack& undo, bool terminal);

  screen_buffer& held_;
  terminal_io& io_;
  const bool fullScreen_;
  const int errFd_;
  bool redrawWanted_ = false;  // The screen is to be drawn again.
  bool delivered_ = false;     // Some output has gone out.
  bool sizeTold_ = false;      // The size has been looked at for a player.
  std::size_t leaveHeld_ = 0;  // Bytes of a held leave sequence yet to go out.
};

#endif  // ARENA_TERMINAL_POSIX_PLAYER_SCREEN_H_
