#include <poll.h>     // for poll
#include <termios.h>  // for tcgetattr, tcsetattr
#include <unistd.h>   // for read

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>
#include <ostream>

#include "terminal.h"

namespace {

// The signals that end the game while it holds the terminal.
constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// Shared with the signal handlers for the length of one wait. Handlers may
// only read these and call async-signal-safe functions.
int heldFd = -1;
termios savedMode{};
termios keyMode{};

extern "C" void onEndingSignal(int sig) {
  tcsetattr(heldFd, TCSANOW, &savedMode);
  // The signal is blocked while its handler runs: raised again with its
  // default action, it ends the game as soon as the handler returns, and the
  // shell sees the usual cause of death.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(sig, &fallback, nullptr);
  raise(sig);
}

void installStopHandler();

extern "C" void onStop(int /*sig*/) {
  const int savedErrno = errno;
  tcsetattr(heldFd, TCSANOW, &savedMode);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &stop, nullptr);
  sigset_t justStop;
  sigemptyset(&justStop);
  sigaddset(&justStop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &justStop, nullptr);
  raise(SIGTSTP);  // The game stops here, and goes on from here after SIGCONT.
  // cppcheck-suppress unreachableCode ; raise returns once the game is continued.
  installStopHandler();
  tcsetattr(heldFd, TCSANOW, &keyMode);
  errno = savedErrno;
}

void installStopHandler() {
  struct sigaction stop {};
  stop.sa_handler = onStop;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
}

// Holds the terminal in key mode for its lifetime: no line editing, no echo,
// signals kept so that Ctrl-C and Ctrl-Z still work.
class held_terminal {
 public:
  explicit held_terminal(int fd) {
    if (tcgetattr(fd, &savedMode) != 0) {
      return;
    }
    heldFd = fd;
    keyMode = savedMode;
    keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // One byte at a time, unseen.
    keyMode.c_cc[VMIN] = 1;   // A read returns as soon as one byte is there...
    keyMode.c_cc[VTIME] = 0;  // ...and waits for it as long as it takes.
    catchSignals();
    held_ = tcsetattr(fd, TCSANOW, &keyMode) == 0;
  }

  ~held_terminal() {
    if (heldFd < 0) {
      return;
    }
    tcsetattr(heldFd, TCSANOW, &savedMode);
    restoreSignals();
    heldFd = -1;
  }

  held_terminal(const held_terminal&) = delete;
  held_terminal& operator=(const held_terminal&) = delete;

  bool held() const { return held_; }

 private:
  void catchSignals() {
    struct sigaction ending {};
    ending.sa_handler = onEndingSignal;
    sigemptyset(&ending.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], nullptr, &previousEnding_[i]);
      // A signal that the game was started to ignore stays ignored.
      if (previousEnding_[i].sa_handler != SIG_IGN) {
        sigaction(kEndingSignals[i], &ending, nullptr);
      }
    }
    sigaction(SIGTSTP, nullptr, &previousStop_);
    if (previousStop_.sa_handler != SIG_IGN) {
      installStopHandler();
    }
  }

  void restoreSignals() {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &previousEnding_[i], nullptr);
    }
    sigaction(SIGTSTP, &previousStop_, nullptr);
  }

  bool held_ = false;
  struct sigaction previousEnding_[std::size(kEndingSignals)]{};
  struct sigaction previousStop_ {};
};

// Reads one byte; false at the end of input, a hang-up or an error.
bool readByte(int fd, unsigned char& byte) {
  for (;;) {
    const ssize_t got = read(fd, &byte, 1);
    if (got == 1) {
      return true;
    }
    if (got < 0 && errno == EINTR) {
      continue;  // Back from a stop: keep waiting.
    }
    return false;
  }
}

// Reads one more byte of the same key, if it comes at once.
bool readFollowing(int fd, unsigned char& byte) {
  constexpr int kSameKeyMillis = 30;
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, kSameKeyMillis) == 1 && (ready.revents & POLLIN) != 0 &&
         readByte(fd, byte);
}

// An escape sequence: ESC [ ... final byte, ESC O x, or ESC plus one key (Alt).
void drainEscape(int fd) {
  constexpr int kLongestSequence = 16;
  unsigned char byte = 0;
  if (!readFollowing(fd, byte)) {
    return;  // The Esc key alone.
  }
  if (byte == 'O') {
    readFollowing(fd, byte);
    return;
  }
  if (byte != '[') {
    return;
  }
  for (int i = 0; i < kLongestSequence && readFollowing(fd, byte); ++i) {
    if (byte >= 0x40 && byte <= 0x7e) {
      return;  // The final byte of a control sequence.
    }
  }
}

// The continuation bytes of a multi-byte UTF-8 character.
void drainCharacter(int fd, unsigned char lead) {
  int following = 0;
  if ((lead & 0xe0) == 0xc0) {
    following = 1;
  } else if ((lead & 0xf0) == 0xe0) {
    following = 2;
  } else if ((lead & 0xf8) == 0xf0) {
    following = 3;
  }
  unsigned char byte = 0;
  for (int i = 0; i < following && readFollowing(fd, byte); ++i) {
  }
}

}  // namespace

bool isTerminal(int fd) { return isatty(fd) != 0; }

void clearTerminal(std::ostream& out, int /*fd*/) {
  // Cursor home, erase the screen, erase the scroll-back.
  out << "\x1b[H\x1b[2J\x1b[3J" << std::flush;
}

void waitForKey(int fd) {
  const held_terminal terminal(fd);
  if (!terminal.held()) {
    return;
  }
  unsigned char key = 0;
  if (!readByte(fd, key)) {
    return;
  }
  constexpr unsigned char kEscape = 0x1b;
  if (key == kEscape) {
    drainEscape(fd);
  } else {
    drainCharacter(fd, key);
  }
}
