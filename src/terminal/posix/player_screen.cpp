#include "terminal/posix/player_screen.h"

#include <algorithm>
#include <string>

#include "terminal/screen_controls.h"

namespace {

using change = undo_stack::change;

// The game's screens: a whole turn (the status screen, the command prompt
// and the messages up to a pause) fits 80 columns and 32 rows; a question's
// screen, the status screen with its prompt, 71 columns and 13 rows.
constexpr unsigned kTurnColumns = 80;
constexpr unsigned kTurnRows = 32;
constexpr unsigned kQuestionColumns = 71;
constexpr unsigned kQuestionRows = 13;

// A size that the terminal tells (a serial line may tell none: 0 by 0).
bool known(const winsize& size) { return size.ws_row != 0 && size.ws_col != 0; }

// The alternate screen keeps no scroll-back: it is for a terminal where the
// tallest screen fits, or one that does not say.
bool holdsAWholeTurn(const winsize& size) {
  return !known(size) || (size.ws_col >= kTurnColumns && size.ws_row >= kTurnRows);
}

std::string counted(unsigned count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

}  // namespace

void player_screen::fit(undo_stack& undo, bool terminal) {
  const winsize size = io_.size();
  if (!sizeTold_) {
    tellTheSize(undo, size);
  }
  const bool alternate = fullScreen_ && holdsAWholeTurn(size);
  if (alternate && !shown(&undo)) {
    enter(undo);
  } else if (!alternate && shown(&undo)) {
    leave(undo);
  }
  if (redrawWanted_) {
    drawAgain(undo, terminal);
  }
}

bool player_screen::shown(const undo_stack* undo) {
  return undo != nullptr && undo->find(change::screen) != nullptr;
}

// Only a player's screen is ever erased, in the game's own screen or, on a
// terminal too short for that, on the player's (where what scrolled off
// stays in the scroll-back); a transcript's clear is an empty line, so that
// it stays readable.
std::string_view player_screen::clearBytes(bool terminal, const undo_stack* undo,
                                           bool player) const {
  if (!terminal) {
    return "\f";  // A page break: the plain-text form of a new screen.
  }
  const bool ownScreen = fullScreen_ && undo != nullptr && player;
  return shown(undo) || ownScreen ? kClearScreen : "\n";
}

// A terminal too small even for a question's screen is told so, in one
// plain line before the game draws anything there; the game goes on.
void player_screen::tellTheSize(undo_stack& undo, const winsize& size) {
  sizeTold_ = true;
  if (errFd_ < 0 || !known(size) ||
      (size.ws_col >= kQuestionColumns && size.ws_row >= kQuestionRows)) {
    return;
  }
  const std::string told = "arena: this terminal has " + counted(size.ws_col, "column") + " and " +
                           counted(size.ws_row, "row") + "; the game needs " +
                           counted(kQuestionColumns, "column") + " and " +
                           counted(kQuestionRows, "row") + ", and " + std::to_string(kTurnColumns) +
                           " by " + std::to_string(kTurnRows) + " for a whole turn\n";
  io_.tell(errFd_, told, undo);
}

// The alternate screen, entered with the cursor home, and the screen now
// shown in it: at the start that is what is held; after a stop, once a game
// started in the background is brought to the foreground, or once the
// terminal has grown to hold a whole turn, the screen is drawn again whole.
void player_screen::enter(undo_stack& undo) {
  if (!undo.push({change::screen, io_.screenFd(), {}, 0})) {
    return;
  }
  held_.drop();
  held_.control(kEnterScreen);
  if (delivered_) {
    held_.control(kClearScreen);
  }
  held_.control(held_.screen());
  redrawWanted_ = false;
}

// Back to the player's screen, for a terminal that has shrunk below a whole
// turn: the screen is drawn again there, whole. The leave is drawn as the
// enter is, in the held output, so that it waits for room like any drawing
// (the player's Ctrl-S holds); the screen stays on the undo stack until the
// leave has gone out.
void player_screen::leave(const undo_stack& undo) {
  if (undo.latest() == nullptr || undo.latest() != undo.find(change::screen)) {
    return;
  }
  held_.drop();
  held_.control(kLeaveScreen);
  held_.control(kClearScreen);
  held_.control(held_.screen());
  leaveHeld_ = kLeaveScreen.size();
  redrawWanted_ = false;
}

// Once a held leave has gone out whole, the alternate screen is no more.
void player_screen::passed(std::size_t written, undo_stack* undo) {
  delivered_ = true;
  if (leaveHeld_ == 0) {
    return;
  }
  leaveHeld_ -= std::min(written, leaveHeld_);
  if (leaveHeld_ == 0 && undo->latest() != nullptr &&
      undo->latest() == undo->find(change::screen)) {
    undo->forgetLatest();
  }
}

void player_screen::drawAgain(const undo_stack& undo, bool terminal) {
  held_.drop();
  held_.control(clearBytes(terminal, &undo, true));
  held_.control(held_.screen());
  redrawWanted_ = false;
}
