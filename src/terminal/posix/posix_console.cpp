#include "terminal/posix/posix_console.h"

#include <poll.h>    // for poll
#include <unistd.h>  // for isatty, read, write

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include "terminal/key_decoder.h"
#include "terminal/screen_controls.h"

namespace {

bool namesATerminal(const char* term) {
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace

posix_console::posix_console(int inFd, int outFd, const char* term)
    : stream_console(isatty(outFd) != 0),
      inFd_(inFd),
      outFd_(outFd),
      screen_(isatty(outFd) != 0),
      player_(screen_ && isatty(inFd) != 0),
      fullScreen_(player_ && namesATerminal(term)) {
  if (player_) {
    watch_ = signal_watch::start(inFd_);
  }
  if (fullScreen_ && watch_) {
    watch_->wantAlternateScreen();  // Entered with the first write, in the foreground.
  }
}

posix_console::~posix_console() { close(); }

void posix_console::clear() {
  output().control(clearBytes());
  output().startScreen();
}

bool posix_console::waitsForKeys() const { return watch_ != nullptr; }

void posix_console::release(bool delivered) {
  if (!delivered && fullScreen_) {
    // The screen may still take the few bytes that give it back.
    const ssize_t ignored = ::write(outFd_, kLeaveScreen.data(), kLeaveScreen.size());
    static_cast<void>(ignored);
  } else if (watch_ && watch_->inAlternateScreen()) {
    // The game's last screen stays on the player's, as a line-by-line game's would.
    output().control(kLeaveScreen);
    output().control(output().screen());
    flush();
    watch_->markAlternateScreen(false);
  }
  watch_.reset();
}

// Only the game's own screen is ever erased: on the player's screen a clear
// is an empty line, so the transcript stays readable and in the scroll-back.
std::string_view posix_console::clearBytes() const {
  if (!screen_) {
    return "\f";  // A page break: the plain-text form of a new screen.
  }
  return fullScreen_ ? kClearScreen : "\n";
}

bool posix_console::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // A background game writes nothing until it is in the foreground.
    if (watch_) {
      watch_->awaitForeground(SIGTTOU);
    }
    // Nothing goes to the player's own screen while the game wants its own:
    // the game enters it first, at the start and after a stop (where the
    // continue asks for a redraw as well).
    if (watch_ && watch_->alternateScreenLost()) {
      watch_->markAlternateScreen(true);
      if (!write(kEnterScreen)) {
        return false;
      }
    }
    const ssize_t put = ::write(outFd_, bytes.data(), bytes.size());
    if (put >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
      continue;
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{outFd_, POLLOUT, 0};
      poll(&ready, 1, -1);
      continue;
    }
    fail(io_failure{"write", errno});
    return false;
  }
  return true;
}

std::size_t posix_console::read(char* into, std::size_t size) {
  for (;;) {
    if (!waitForInput()) {
      return 0;
    }
    const ssize_t got = ::read(inFd_, into, size);
    if (got >= 0) {
      return static_cast<std::size_t>(got);
    }
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      fail(io_failure{"read", errno});
      return 0;
    }
  }
}

// Blocks until the input has something to tell (a byte, its end or an
// error), drawing the screen again on the way whenever a signal asks.
bool posix_console::waitForInput() {
  for (;;) {
    // A background game takes nothing from the terminal, not even its mode.
    if (watch_) {
      watch_->awaitForeground(SIGTTIN);
    }
    if (!takeEvents()) {
      return false;
    }
    pollfd ready[2] = {{inFd_, POLLIN, 0}, {watch_ ? watch_->wakeFd() : -1, POLLIN, 0}};
    if (poll(ready, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail(io_failure{"read", errno});
      return false;
    }
    if (ready[0].revents != 0) {
      return true;
    }
  }
}

bool posix_console::takeEvents() {
  if (watch_ && watch_->takeEvents()) {
    drawAgain();
  }
  return flush();
}

void posix_console::drawAgain() {
  output().control(clearBytes());
  screen_buffer& shown = output();
  shown.control(shown.screen());
}

void posix_console::waitForKey() {
  watch_->awaitForeground(SIGTTIN);
  if (!watch_->startNonCanonical()) {
    return;
  }
  // The rest of a key comes at once or not at all: an Esc key alone is
  // whole when nothing follows it.
  key_decoder key;
  unsigned char byte = 0;
  if (awaitKey(byte) && !key.take(byte)) {
    while (readFollowing(byte) && !key.take(byte)) {
    }
  }
  watch_->endNonCanonical();
}

// The first byte of a key. Every read comes after a wait: a byte that
// another reader of the terminal took first is a key that did not come, and
// the pause waits on instead of spinning.
bool posix_console::awaitKey(unsigned char& byte) {
  for (;;) {
    if (!waitForInput()) {
      return false;
    }
    signal_watch::reach(signal_watch::race_point::keyAwaited);
    const ssize_t got = ::read(inFd_, &byte, 1);
    if (got == 1) {
      return true;
    }
    if (got == 0 && hungUp()) {
      return false;
    }
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      fail(io_failure{"read", errno});
      return false;
    }
  }
}

// Whether the terminal has hung up: in non-canonical mode a read of nothing
// is also a byte that another reader took, or a stop that came in between.
bool posix_console::hungUp() const {
  pollfd ready{inFd_, POLLIN, 0};
  return poll(&ready, 1, 0) == 1 && (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// One byte that a wait has found; false at a hang-up, a failure, or when
// another reader took it first.
bool posix_console::readByte(unsigned char& byte) {
  for (;;) {
    const ssize_t got = ::read(inFd_, &byte, 1);
    if (got >= 0) {
      return got == 1;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return false;
    }
    if (errno != EINTR) {
      fail(io_failure{"read", errno});
      return false;
    }
  }
}

// One more byte of the same key, if it comes at once. A signal on the way
// does not cut the wait short: it goes on for the time that was left, and a
// stop does not use that time up.
bool posix_console::readFollowing(unsigned char& byte) {
  using clock = std::chrono::steady_clock;
  std::chrono::milliseconds left(30);
  for (;;) {
    const clock::time_point began = clock::now();
    const int stopsBefore = watch_->stops();
    pollfd ready{inFd_, POLLIN, 0};
    const int found = poll(&ready, 1, static_cast<int>(left.count()));
    if (found < 0 && errno == EINTR) {
      if (watch_->stops() == stopsBefore) {
        left -= std::chrono::ceil<std::chrono::milliseconds>(clock::now() - began);
        left = std::max(left, std::chrono::milliseconds(0));
      }
      watch_->retakeMode();  // The rest of the key comes in non-canonical mode too.
      continue;
    }
    return found == 1 && (ready.revents & POLLIN) != 0 && readByte(byte);
  }
}
