#include "terminal/posix/terminal_mode.h"

#include <sys/types.h>  // for ssize_t

#include <csignal>

#include "terminal/posix/again.h"
#include "terminal/posix/terminal_io.h"

using change = undo_stack::change;

termios terminal_mode::gameMode(const termios& player, bool screen, bool keys) {
  termios mode = player;
  if (screen) {
    mode.c_lflag |= NOFLSH;  // Ctrl-C must not flush away what the game has drawn.
  }
  if (keys) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // One byte at a time, unseen.
    // A read waits for a byte, as full-screen editors have it, so that a
    // shell that finds this mode left behind by a stop that no program can
    // catch (SIGSTOP) still reads its lines rather than the end of input.
    // The game's own reads never wait there: they are made non-blocking,
    // and the game waits in the one wait alone.
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
  }
  return mode;
}

const undo_stack::step* terminal_mode::keepPlayers(undo_stack& undo) {
  if (const undo_stack::step* held = undo.find(change::mode); held != nullptr) {
    return held;
  }
  termios player{};
  if (again([&] { return calls_.tcgetattr(fd_, &player); }) != 0 ||
      !undo.push({change::mode, fd_, player, 0, player})) {
    return nullptr;
  }
  return undo.latest();
}

// As with the game's reads and writes, a terminal taken from the game since
// it looked does not stop it here with its mode half-held: the kernel sets
// the mode, and the game's next look gives it back.
bool terminal_mode::set(undo_stack& undo, const termios& mode) {
  const terminal_io::result set = terminal_io::withStopHeld(
      SIGTTOU, true, [&] { return static_cast<ssize_t>(undo.setMode(mode) ? 0 : -1); });
  return set.done == 0;
}

void terminal_mode::giveBackIfLatest(undo_stack& undo) {
  const undo_stack::step* held = undo.find(change::mode);
  if (held != nullptr && held == undo.latest()) {
    undo.undoLatest();
  }
}

bool terminal_mode::isTheGames(const undo_stack& undo) {
  const undo_stack::step* held = undo.find(change::mode);
  termios now{};
  return held != nullptr && again([&] { return calls_.tcgetattr(fd_, &now); }) == 0 &&
         undo_stack::sameMode(now, held->set);
}
