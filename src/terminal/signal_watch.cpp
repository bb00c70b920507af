#include "signal_watch.h"

#include <fcntl.h>    // for fcntl
#include <termios.h>  // for tcgetattr, tcsetattr
#include <unistd.h>   // for pipe, read, write

#include <array>
#include <cerrno>
#include <csignal>

#include "screen_controls.h"

namespace {

// What the game holds, shared with the handlers. The handlers give back what
// is held and clear the mark; the game takes again what it still wants.
volatile sig_atomic_t keysHeld = 0;
volatile sig_atomic_t screenHeld = 0;
volatile sig_atomic_t redrawAsked = 0;
volatile sig_atomic_t stopCount = 0;
volatile sig_atomic_t continueCount = 0;
int watchedKeyFd = -1;
int watchedScreenFd = -1;
int wakeRead = -1;
int wakeWrite = -1;
termios savedMode{};
termios keyMode{};
// Only the game's side reads these.
bool keysWanted = false;
bool screenWanted = false;
void (*keysReleasedHook)() = nullptr;

std::array<struct sigaction, NSIG> previous{};

// Every signal whose default action ends the game and that can be caught.
std::vector<int> endingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                              SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                              SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef SIGPOLL
  signals.push_back(SIGPOLL);
#endif
#ifdef SIGRTMIN
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
    signals.push_back(sig);
  }
#endif
  return signals;
}

void giveBack() {
  if (keysHeld != 0) {
    tcsetattr(watchedKeyFd, TCSANOW, &savedMode);
    keysHeld = 0;
  }
  if (screenHeld != 0) {
    const ssize_t ignored = write(watchedScreenFd, kLeaveScreen.data(), kLeaveScreen.size());
    static_cast<void>(ignored);
    screenHeld = 0;
  }
}

void askForRedraw() {
  redrawAsked = 1;
  const char byte = 0;
  const ssize_t ignored = write(wakeWrite, &byte, 1);  // The pipe never blocks.
  static_cast<void>(ignored);
}

extern "C" void onEndingSignal(int sig) {
  giveBack();
  // The signal is blocked while its handler runs: raised again with its
  // default action, it ends the game as soon as the handler returns, and the
  // shell sees the usual cause of death.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(sig, &fallback, nullptr);
  raise(sig);
}

// Ctrl-Z, and the terminal's stop of a background job that reads it or
// writes to it: the game stops by the very signal it received.
extern "C" void onStop(int sig) {
  const int savedErrno = errno;
  giveBack();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  struct sigaction watching {};
  sigaction(sig, &stop, &watching);
  sigset_t justStop;
  sigemptyset(&justStop);
  sigaddset(&justStop, sig);
  sigprocmask(SIG_UNBLOCK, &justStop, nullptr);
  raise(sig);  // The game stops here, and goes on from here after SIGCONT.
  // cppcheck-suppress unreachableCode ; raise returns once the game is continued.
  sigaction(sig, &watching, nullptr);
  stopCount = stopCount + 1;
  askForRedraw();
  errno = savedErrno;
}

extern "C" void onContinue(int /*sig*/) {
  const int savedErrno = errno;
  continueCount = continueCount + 1;
  askForRedraw();
  errno = savedErrno;
}

extern "C" void onRedrawSignal(int /*sig*/) {
  const int savedErrno = errno;
  askForRedraw();
  errno = savedErrno;
}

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

std::vector<int> allWatched() {
  std::vector<int> watched = endingSignals();
  watched.insert(watched.end(), {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGWINCH});
  return watched;
}

// While a handler runs, every watched signal waits.
void catchSignal(int sig, void (*handler)(int), const sigset_t& watched) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = watched;
  sigaction(sig, &action, nullptr);
}

// A descriptor above the standard three: one of them may be closed, and the
// pipe must never take its place.
int aboveStandard(int fd) {
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  if (moved >= 0) {
    fcntl(moved, F_SETFL, fcntl(moved, F_GETFL) | O_NONBLOCK);
  }
  return moved;
}

void openWakePipe() {
  int ends[2];
  if (pipe(ends) != 0) {
    return;
  }
  wakeRead = aboveStandard(ends[0]);
  wakeWrite = aboveStandard(ends[1]);
}

void closeWakePipe() {
  for (int* fd : {&wakeRead, &wakeWrite}) {
    if (*fd >= 0) {
      close(*fd);
      *fd = -1;
    }
  }
}

}  // namespace

signal_watch::signal_watch(int keyFd, int screenFd, void (*onKeysReleased)())
    : watched_(allWatched()) {
  watchedKeyFd = keyFd;
  watchedScreenFd = screenFd;
  keysReleasedHook = onKeysReleased;
  sigemptyset(&mask_);
  for (const int sig : watched_) {
    sigaddset(&mask_, sig);
  }
  openWakePipe();
  const blocked_signals block(mask_);
  for (const int sig : watched_) {
    struct sigaction& before = previous.at(static_cast<std::size_t>(sig));
    sigaction(sig, nullptr, &before);
    if (before.sa_handler == SIG_IGN) {
      continue;  // Ignored when the game started, and so it stays.
    }
    if (sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU) {
      catchSignal(sig, onStop, mask_);
    } else if (sig == SIGCONT) {
      catchSignal(sig, onContinue, mask_);
    } else if (sig == SIGWINCH) {
      catchSignal(sig, onRedrawSignal, mask_);
    } else {
      catchSignal(sig, onEndingSignal, mask_);
    }
  }
}

signal_watch::~signal_watch() {
  const blocked_signals block(mask_);
  keysWanted = false;
  screenWanted = false;
  for (const int sig : watched_) {
    sigaction(sig, &previous.at(static_cast<std::size_t>(sig)), nullptr);
  }
  if (keysHeld != 0) {
    tcsetattr(watchedKeyFd, TCSANOW, &savedMode);
    keysHeld = 0;
  }
  screenHeld = 0;
  redrawAsked = 0;
  closeWakePipe();
  watchedKeyFd = -1;
  watchedScreenFd = -1;
}

int signal_watch::wakeFd() { return wakeRead; }

int signal_watch::stops() { return stopCount; }

bool signal_watch::awaitForeground(int stop) {
  for (;;) {
    const pid_t owner = tcgetpgrp(watchedScreenFd);
    if (owner < 0 || owner == getpgrp()) {
      return true;  // In the foreground, or no terminal left to wait for.
    }
    // Stopped as the terminal stops a job that touches it from the
    // background; the shell's fg continues it. Where no stop comes (the
    // signal ignored, or no shell left to continue the game), the game goes
    // on as any background program may.
    const int continuesBefore = continueCount;
    raise(stop);
    if (continueCount == continuesBefore) {
      return false;
    }
  }
}

bool signal_watch::holdKeys() {
  const blocked_signals block(mask_);
  if (watchedKeyFd < 0 || tcgetattr(watchedKeyFd, &savedMode) != 0) {
    return false;
  }
  keyMode = savedMode;
  keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // One byte at a time, unseen.
  keyMode.c_cc[VMIN] = 1;   // A read returns as soon as one byte is there...
  keyMode.c_cc[VTIME] = 0;  // ...and waits for it as long as it takes.
  // TCSANOW keeps what was typed ahead for the next question.
  if (tcsetattr(watchedKeyFd, TCSANOW, &keyMode) != 0) {
    return false;
  }
  keysHeld = 1;
  keysWanted = true;
  return true;
}

void signal_watch::releaseKeys() {
  const blocked_signals block(mask_);
  keysWanted = false;
  if (keysHeld != 0) {
    tcsetattr(watchedKeyFd, TCSANOW, &savedMode);
    keysHeld = 0;
  }
  if (keysReleasedHook != nullptr) {
    keysReleasedHook();
  }
}

void signal_watch::holdScreen(bool held) {
  const blocked_signals block(mask_);
  screenWanted = held;
  screenHeld = held ? 1 : 0;
}

void signal_watch::retakeKeys() {
  const blocked_signals block(mask_);
  // The mode the player had while the game was stopped is the one to give
  // back from now on.
  if (keysWanted && keysHeld == 0 && tcgetattr(watchedKeyFd, &savedMode) == 0 &&
      tcsetattr(watchedKeyFd, TCSANOW, &keyMode) == 0) {
    keysHeld = 1;
  }
}

bool signal_watch::inAlternateScreen() const { return screenHeld != 0; }

void signal_watch::wantScreen() {
  const blocked_signals block(mask_);
  screenWanted = true;
}

bool signal_watch::screenLost() { return screenWanted && screenHeld == 0; }

bool signal_watch::takeEvents() {
  char drained[64];
  while (wakeRead >= 0 && read(wakeRead, drained, sizeof drained) > 0) {
  }
  retakeKeys();
  const blocked_signals block(mask_);
  const bool redraw = redrawAsked != 0;
  redrawAsked = 0;
  return redraw;
}
