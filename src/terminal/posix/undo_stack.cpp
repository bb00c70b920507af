#include "terminal/posix/undo_stack.h"

#include <fcntl.h>  // for O_NONBLOCK
#include <poll.h>   // for pollfd, POLLOUT

#include <atomic>
#include <cerrno>
#include <cstring>

#include "terminal/screen_controls.h"

namespace {

// The keys that make the terminal flush what it has not yet shown, unless
// NOFLSH is set: Ctrl-C, Ctrl-\ and Ctrl-Z.
bool keyboardSignalCame() {
  sigset_t pending;
  sigemptyset(&pending);
  return sigpending(&pending) == 0 &&
         (sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGQUIT) == 1 ||
          sigismember(&pending, SIGTSTP) == 1);
}

constexpr long long kPerSecond = 1'000'000'000;

long long nanoseconds(const timespec& time) {
  return static_cast<long long>(time.tv_sec) * kPerSecond + time.tv_nsec;
}

}  // namespace

bool undo_stack::push(const step& next) {
  const auto depth = static_cast<std::size_t>(depth_);
  if (depth == kDepth) {
    return false;
  }
  steps_.at(depth) = next;
  // A handler that comes now sees the whole step or none of it.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  depth_ = static_cast<sig_atomic_t>(depth + 1);
  return true;
}

void undo_stack::undoLatest() {
  const step* done = latest();
  if (done == nullptr) {
    return;
  }
  undo(*done);
  // Removed only once undone: an undo cut short by a handler is done again.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  depth_ = depth_ - 1;
}

void undo_stack::forgetLatest() {
  if (depth_ > 0) {
    depth_ = depth_ - 1;
  }
}

// A Ctrl-C (or Ctrl-\, Ctrl-Z) without NOFLSH makes the terminal drop what
// it has written but not yet passed on to its reader. So, once the game's
// screen is left, the game's own mode (with its NOFLSH) is kept a moment
// more, while the terminal passes the leave sequence on; and a keyboard
// signal that comes only once the player's mode is back may still have
// dropped it: then it goes out once more.
//
// The whole give-back is done with SIGTTOU blocked, as a shell does when it
// hands the terminal over: a game that is no more in the foreground (stopped
// and sent on with bg, or another process took the terminal) has its mode
// and its leave made by the kernel all the same, rather than being stopped
// half-way with its own mode and screen left to the shell. Only once the
// terminal is the player's again does the game's next touch of it let the
// kernel stop it.
void undo_stack::rollBack() {
  sigset_t output;
  sigemptyset(&output);
  sigaddset(&output, SIGTTOU);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &output, &before);
  int screenFd = -1;
  bool signalBefore = false;
  while (const step* done = latest()) {
    if (done->what == change::mode && screenFd >= 0) {
      letTheLeavePass();
      signalBefore = keyboardSignalCame();
    }
    if (done->what == change::screen) {
      screenFd = done->fd;
    }
    undoLatest();
  }
  if (screenFd >= 0 && !signalBefore && keyboardSignalCame()) {
    leaveScreen(screenFd);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

// The grace, whole: the signals stay as they are (blocked), and one that
// someone else handles (a profiler's) cuts it short only to wait again for
// what is left.
void undo_stack::letTheLeavePass() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long end = nanoseconds(now) + nanoseconds(kLeaveGrace);
  for (long long left = end - nanoseconds(now); left > 0; left = end - nanoseconds(now)) {
    const timespec wait{static_cast<time_t>(left / kPerSecond),
                        static_cast<long>(left % kPerSecond)};
    if (calls_.ppoll(nullptr, 0, &wait, nullptr) >= 0 || errno != EINTR) {
      return;
    }
    clock_gettime(CLOCK_MONOTONIC, &now);
  }
}

bool undo_stack::setMode(const termios& mode) {
  step* held = nullptr;
  for (std::size_t i = 0; i < static_cast<std::size_t>(depth_); ++i) {
    if (steps_.at(i).what == change::mode) {
      held = &steps_.at(i);
    }
  }
  if (held == nullptr) {
    return false;
  }
  // A handler that comes while the mode changes gives the player's back
  // whatever it finds, as the terminal's mode is then the game's, old or new.
  settingMode_ = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const termios before = held->set;
  held->set = mode;
  int done = 0;
  while ((done = calls_.tcsetattr(held->fd, mode)) != 0 && errno == EINTR) {
  }
  const int error = errno;
  if (done != 0) {
    held->set = before;
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  settingMode_ = 0;
  errno = error;
  return done == 0;
}

bool undo_stack::sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// Whether the terminal's mode is still the one that the game set last. A
// shell that took the terminal back while the game was stopped (or had
// gone) may have put a mode of its own there, such as its line editor's:
// that mode is the shell's, and giving the player's back over it would take
// the shell's line editing away. Where the mode cannot be read, the
// player's is given back all the same.
// The player's mode comes back where the terminal still holds the game's.
// Where another has set a mode of its own since (a shell that took the
// terminal back, the player's stty from elsewhere), that mode stays as it
// is, but for the NOFLSH that the game alone set, which is taken off it.
void undo_stack::giveModeBack(const step& done) {
  termios back = done.mode;
  termios now{};
  int got = -1;
  if (settingMode_ == 0) {
    while ((got = calls_.tcgetattr(done.fd, &now)) != 0 && errno == EINTR) {
    }
  }
  if (got == 0 && !sameMode(now, done.set)) {
    const bool gamesNoflsh = (done.set.c_lflag & NOFLSH) != 0 && (done.mode.c_lflag & NOFLSH) == 0;
    if (!gamesNoflsh || (now.c_lflag & NOFLSH) == 0) {
      return;
    }
    back = now;
    back.c_lflag &= ~static_cast<tcflag_t>(NOFLSH);
  }
  while (calls_.tcsetattr(done.fd, back) != 0 && errno == EINTR) {
  }
}

const undo_stack::step* undo_stack::latest() const {
  const auto depth = static_cast<std::size_t>(depth_);
  return depth == 0 ? nullptr : &steps_.at(depth - 1);
}

const undo_stack::step* undo_stack::find(change what) const {
  for (std::size_t i = 0; i < static_cast<std::size_t>(depth_); ++i) {
    if (steps_.at(i).what == what) {
      return &steps_.at(i);
    }
  }
  return nullptr;
}

void undo_stack::undo(const step& done) {
  switch (done.what) {
    case change::mode: giveModeBack(done); break;
    case change::screen: leaveScreen(done.fd); break;
    case change::flags: calls_.setFlags(done.fd, done.flags); break;
  }
}

// Leaves the alternate screen without waiting, the descriptor non-blocking
// for that moment only. A write that takes nothing may only have met
// another program's write to the terminal (the shell's prompt, as the
// game gives the terminal back from the background): while room comes
// within the grace, it is made again after a pause for that write to end,
// up to kLeaveTries times, and the shell's bytes are never dropped for it
// (a busy machine can hold the shell in the middle of its write for more
// than one try). When the terminal takes no more (its
// output suspended by Ctrl-S, or its reader slow), what it holds of the
// game's drawing is dropped so that the sequence fits, output suspended by
// Ctrl-S is resumed (turning IXON off does that) so that it goes out, and
// CAN first ends any sequence that the drop cut short.
void undo_stack::leaveScreen(int fd) {
  const int flags = calls_.getFlags(fd);
  if (flags >= 0) {
    calls_.setFlags(fd, flags | O_NONBLOCK);
  }
  ssize_t put = writeOnce(fd, kLeaveScreen.data(), kLeaveScreen.size());
  for (int tried = 1; put <= 0 && tried < kLeaveTries && roomComes(fd); ++tried) {
    if (tried > 1) {
      calls_.ppoll(nullptr, 0, &kLeavePause, nullptr);
    }
    put = writeOnce(fd, kLeaveScreen.data(), kLeaveScreen.size());
  }
  if (put != static_cast<ssize_t>(kLeaveScreen.size())) {
    calls_.tcflush(fd, TCOFLUSH);
    termios mode{};
    const bool known = calls_.tcgetattr(fd, &mode) == 0;
    if (known) {
      termios flowing = mode;
      flowing.c_iflag &= ~static_cast<tcflag_t>(IXON);
      calls_.tcsetattr(fd, flowing);
    }
    writeAtOnce(fd, kCancelAndLeave.data(), kCancelAndLeave.size());
    if (known) {
      calls_.tcsetattr(fd, mode);
    }
  }
  if (flags >= 0) {
    calls_.setFlags(fd, flags);
  }
}

// One write of the bytes: how many the terminal took, or -1.
ssize_t undo_stack::writeOnce(int fd, const char* bytes, std::size_t size) {
  ssize_t put = 0;
  while ((put = calls_.write(fd, bytes, size)) < 0 && errno == EINTR) {
  }
  return put;
}

// One write of all of the bytes; false when the terminal took fewer.
bool undo_stack::writeAtOnce(int fd, const char* bytes, std::size_t size) {
  return writeOnce(fd, bytes, size) == static_cast<ssize_t>(size);
}

// Whether the terminal has room for output within the grace.
bool undo_stack::roomComes(int fd) {
  pollfd room{fd, POLLOUT, 0};
  return calls_.ppoll(&room, 1, &kLeaveGrace, nullptr) == 1 && (room.revents & POLLOUT) != 0;
}
