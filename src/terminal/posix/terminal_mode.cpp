#include "terminal/posix/terminal_mode.h"

#include <cstring>

#include "terminal/posix/again.h"

namespace {

using change = undo_stack::change;

// Whether the terminal is still in the mode that the game set: every field
// that a program can set.
bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace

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
      !undo.push({change::mode, fd_, player, 0})) {
    return nullptr;
  }
  return undo.latest();
}

bool terminal_mode::set(const termios& mode) {
  if (again([&] { return calls_.tcsetattr(fd_, mode); }) != 0) {
    return false;
  }
  set_ = mode;
  return true;
}

void terminal_mode::giveBackIfLatest(undo_stack& undo) {
  const undo_stack::step* held = undo.find(change::mode);
  if (held != nullptr && held == undo.latest()) {
    undo.undoLatest();
  }
}

// Where the game holds no mode of its own, nothing of its own can have been
// taken.
bool terminal_mode::changedSinceSet(const undo_stack& undo) {
  if (undo.find(change::mode) == nullptr) {
    return false;
  }
  termios now{};
  return again([&] { return calls_.tcgetattr(fd_, &now); }) != 0 || !sameMode(now, set_);
}
