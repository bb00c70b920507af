#include "terminal/signal_watch.h"

#include <fcntl.h>    // for open, fcntl
#include <termios.h>  // for tcgetattr, tcsetattr, tcflush
#include <unistd.h>   // for pipe, read, write, ttyname_r, tcgetpgrp

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

#include "terminal/screen_controls.h"

namespace {

// Everything that a handler touches, in one place. The descriptors are fixed
// while a watch lives; the flags and playerMode change only with the watched
// signals blocked, or inside a handler (which blocks them all too).
struct handler_state {
  int terminal = -1;     // Where the player's mode is given back.
  int leaveFd = -1;      // The terminal again, non-blocking: a handler never waits.
  int wakeWrite = -1;    // A byte here wakes the game's wait.
  termios playerMode{};  // The player's mode, valid while modeChanged.
  volatile sig_atomic_t modeChanged = 0;  // The terminal is in a mode of the game's.
  volatile sig_atomic_t screenShown = 0;  // The alternate screen is shown.
  volatile sig_atomic_t nonCanonicalWanted = 0;
  volatile sig_atomic_t screenWanted = 0;
  volatile sig_atomic_t redrawAsked = 0;
  volatile sig_atomic_t stops = 0;
  volatile sig_atomic_t continues = 0;
};
handler_state shared;

void resetShared(int terminal) {
  shared.terminal = terminal;
  shared.leaveFd = -1;
  shared.wakeWrite = -1;
  shared.modeChanged = 0;
  shared.screenShown = 0;
  shared.nonCanonicalWanted = 0;
  shared.screenWanted = 0;
  shared.redrawAsked = 0;
  shared.stops = 0;
  shared.continues = 0;
}

bool watchLive = false;  // One watch at a time: the handlers serve one game.
void (*raceHook)(signal_watch::race_point) = nullptr;
std::array<struct sigaction, NSIG> previous{};

// The player's mode with what the game wants of it.
termios gameMode(const termios& player, bool screen, bool nonCanonical) {
  termios mode = player;
  if (screen) {
    mode.c_lflag |= NOFLSH;  // Ctrl-C must not flush away the leave sequence.
  }
  if (nonCanonical) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // One byte at a time, unseen.
    // A read returns at once, with what is there: the game waits in poll
    // alone, where a stop's continue or a resize can wake it.
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
  }
  return mode;
}

bool inForeground() {
  const pid_t owner = tcgetpgrp(shared.terminal);
  return owner < 0 || owner == getpgrp();
}

// Leaves the alternate screen without waiting. When the terminal takes no
// more now (its output suspended by Ctrl-S, or its reader gone quiet), what
// it still holds of the game's drawing is dropped so that the leave sequence
// fits, output suspended by Ctrl-S is resumed (turning IXON off does that)
// so that it goes out, and CAN first ends any sequence that the drop cut
// short.
void leaveScreenNow() {
  const ssize_t put = write(shared.leaveFd, kLeaveScreen.data(), kLeaveScreen.size());
  if (put == static_cast<ssize_t>(kLeaveScreen.size())) {
    return;
  }
  tcflush(shared.leaveFd, TCOFLUSH);
  termios before{};
  const bool known = tcgetattr(shared.terminal, &before) == 0;
  if (known) {
    termios flowing = before;
    flowing.c_iflag &= ~static_cast<tcflag_t>(IXON);
    tcsetattr(shared.terminal, TCSANOW, &flowing);
  }
  const ssize_t ignored = write(shared.leaveFd, kCancelAndLeave.data(), kCancelAndLeave.size());
  static_cast<void>(ignored);
  if (known) {
    tcsetattr(shared.terminal, TCSANOW, &before);
  }
}

// The screen first, then the mode: until the mode is the player's again,
// NOFLSH keeps a second Ctrl-C from flushing the leave sequence away.
void giveBack() {
  if (shared.screenShown != 0) {
    leaveScreenNow();
    shared.screenShown = 0;
  }
  if (shared.modeChanged != 0) {
    tcsetattr(shared.terminal, TCSANOW, &shared.playerMode);
    shared.modeChanged = 0;
  }
}

void askForRedraw() {
  shared.redrawAsked = 1;
  const char byte = 0;
  const ssize_t ignored = write(shared.wakeWrite, &byte, 1);  // The pipe never blocks.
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

// After a continue in the foreground, a pause that still waits gets its mode
// back at once: its read may already be under way, past any check of the
// game's own.
void retakeAfterContinue() {
  if (shared.nonCanonicalWanted == 0 || !inForeground() ||
      tcgetattr(shared.terminal, &shared.playerMode) != 0) {
    return;
  }
  const termios mode = gameMode(shared.playerMode, shared.screenWanted != 0, true);
  if (tcsetattr(shared.terminal, TCSANOW, &mode) == 0) {
    shared.modeChanged = 1;
  }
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
  shared.stops = shared.stops + 1;
  retakeAfterContinue();
  askForRedraw();
  errno = savedErrno;
}

extern "C" void onContinue(int /*sig*/) {
  const int savedErrno = errno;
  shared.continues = shared.continues + 1;
  askForRedraw();
  errno = savedErrno;
}

extern "C" void onResize(int /*sig*/) {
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

// Every signal whose default action ends or stops the game and that can be
// caught, and the two that ask for a redraw.
std::vector<int> watchedSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT,
                              SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE,
                              SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                              SIGSYS,  SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT,   SIGWINCH};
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

void (*handlerFor(int sig))(int) {
  switch (sig) {
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU: return onStop;
    case SIGCONT: return onContinue;
    case SIGWINCH: return onResize;
    default: return onEndingSignal;
  }
}

// A descriptor above the standard three, for the game alone: one of them
// may be closed, and the game's own must never take its place. -1 when
// there is no room up there.
int aboveStandard(int fd) {
  const int moved = fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (fd >= 0) {
    close(fd);
  }
  return moved;
}

// Without both ends above the standard three the game does without a wake
// pipe, and never writes into one that nobody reads.
void openWakePipe(int& readEnd, int& writeEnd) {
  int ends[2] = {-1, -1};
  if (pipe(ends) != 0) {
    return;
  }
  readEnd = aboveStandard(ends[0]);
  writeEnd = aboveStandard(ends[1]);
  if (readEnd < 0 || writeEnd < 0) {
    for (int* fd : {&readEnd, &writeEnd}) {
      if (*fd >= 0) {
        close(*fd);
      }
      *fd = -1;
    }
    return;
  }
  for (const int fd : {readEnd, writeEnd}) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
}

// The terminal opened anew, non-blocking, so that the player's descriptors
// keep their flags; the game's own descriptor where that cannot be done.
int openLeaveFd(int terminal) {
  std::array<char, 256> name{};
  if (ttyname_r(terminal, name.data(), name.size()) == 0) {
    const int fd = aboveStandard(open(name.data(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd >= 0) {
      return fd;
    }
  }
  return terminal;
}

void closeOwn(int& fd, int unlessItIs) {
  if (fd >= 0 && fd != unlessItIs) {
    close(fd);
  }
  fd = -1;
}

// The mode calls retry a signal's interruption; a handler's own tries once.
int getMode(int fd, termios& mode) {
  int done = 0;
  while ((done = tcgetattr(fd, &mode)) != 0 && errno == EINTR) {
  }
  return done;
}

int setMode(int fd, const termios& mode) {
  int done = 0;
  while ((done = tcsetattr(fd, TCSANOW, &mode)) != 0 && errno == EINTR) {
  }
  return done;
}

constexpr std::size_t kAltStackSize = std::size_t{64} * 1024;

}  // namespace

std::unique_ptr<signal_watch> signal_watch::start(int terminal) {
  if (watchLive) {
    return nullptr;
  }
  return std::unique_ptr<signal_watch>(new signal_watch(terminal));
}

signal_watch::signal_watch(int terminal) : altStack_(std::make_unique<char[]>(kAltStackSize)) {
  watchLive = true;
  for (const int sig : watchedSignals()) {
    sigaddset(&mask_, sig);
  }
  const blocked_signals block(mask_);
  resetShared(terminal);
  shared.leaveFd = openLeaveFd(terminal);
  openWakePipe(wakeRead_, shared.wakeWrite);
  // A handler still runs when the game's stack is spent, so that even then
  // the terminal is given back before the game dies.
  stack_t stack{};
  stack.ss_sp = altStack_.get();
  stack.ss_size = kAltStackSize;
  sigaltstack(&stack, &previousAltStack_);
  catchSignals();
}

void signal_watch::catchSignals() {
  for (const int sig : watchedSignals()) {
    struct sigaction& before = previous.at(static_cast<std::size_t>(sig));
    sigaction(sig, nullptr, &before);
    if ((before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_DFL) {
      continue;  // Ignored, or someone else's: so it stays.
    }
    struct sigaction action {};
    action.sa_handler = handlerFor(sig);
    action.sa_mask = mask_;  // While a handler runs, every watched signal waits.
    action.sa_flags = SA_ONSTACK;
    sigaction(sig, &action, nullptr);
    caught_.push_back(sig);
  }
}

signal_watch::~signal_watch() {
  const blocked_signals block(mask_);
  for (const int sig : caught_) {
    sigaction(sig, &previous.at(static_cast<std::size_t>(sig)), nullptr);
  }
  if (shared.modeChanged != 0) {
    setMode(shared.terminal, shared.playerMode);
  }
  sigaltstack(&previousAltStack_, nullptr);
  closeOwn(wakeRead_, -1);
  closeOwn(shared.wakeWrite, -1);
  closeOwn(shared.leaveFd, shared.terminal);
  resetShared(-1);
  watchLive = false;
}

int signal_watch::wakeFd() const { return wakeRead_; }

int signal_watch::stops() { return shared.stops; }

// Puts the terminal in the mode the game wants now, with the signals
// blocked; false when the terminal refuses it.
bool signal_watch::applyMode() const {
  if (!screenWanted_ && !nonCanonicalWanted_) {
    if (shared.modeChanged != 0 && setMode(shared.terminal, shared.playerMode) == 0) {
      shared.modeChanged = 0;
    }
    return shared.modeChanged == 0;
  }
  // The mode the player has is the one to give back, whatever it was set to
  // while the game was stopped.
  if (shared.modeChanged == 0 && getMode(shared.terminal, shared.playerMode) != 0) {
    return false;
  }
  const termios mode = gameMode(shared.playerMode, screenWanted_, nonCanonicalWanted_);
  if (setMode(shared.terminal, mode) != 0) {
    return false;
  }
  shared.modeChanged = 1;
  return true;
}

bool signal_watch::startNonCanonical() {
  const blocked_signals block(mask_);
  nonCanonicalWanted_ = true;
  shared.nonCanonicalWanted = 1;
  if (!applyMode()) {
    nonCanonicalWanted_ = false;
    shared.nonCanonicalWanted = 0;
    applyMode();
    return false;
  }
  return true;
}

void signal_watch::endNonCanonical() {
  const blocked_signals block(mask_);
  nonCanonicalWanted_ = false;
  shared.nonCanonicalWanted = 0;
  applyMode();
  reach(race_point::keysReleased);
}

void signal_watch::retakeMode() {
  const blocked_signals block(mask_);
  if (shared.modeChanged == 0) {
    applyMode();
  }
}

void signal_watch::wantAlternateScreen() {
  const blocked_signals block(mask_);
  screenWanted_ = true;
  shared.screenWanted = 1;
}

bool signal_watch::alternateScreenLost() const { return screenWanted_ && shared.screenShown == 0; }

void signal_watch::markAlternateScreen(bool shown) {
  const blocked_signals block(mask_);
  shared.screenShown = shown ? 1 : 0;
  if (!shown) {
    screenWanted_ = false;
    shared.screenWanted = 0;
  }
  applyMode();
}

bool signal_watch::inAlternateScreen() { return shared.screenShown != 0; }

bool signal_watch::awaitForeground(int stop) {
  while (!inForeground()) {
    // Stopped as the terminal stops a job that touches it from the
    // background; the shell's fg continues it.
    const int continuesBefore = shared.continues;
    raise(stop);
    // cppcheck-suppress unreachableCode ; raise returns once the game is continued.
    if (shared.continues == continuesBefore) {
      return false;
    }
  }
  return true;
}

bool signal_watch::takeEvents() {
  std::array<char, 64> drained{};
  while (wakeRead_ >= 0 && read(wakeRead_, drained.data(), drained.size()) > 0) {
  }
  retakeMode();
  const blocked_signals block(mask_);
  const bool redraw = shared.redrawAsked != 0;
  shared.redrawAsked = 0;
  return redraw;
}

void signal_watch::setRaceHook(void (*hook)(race_point)) { raceHook = hook; }

void signal_watch::reach(race_point point) {
  if (raceHook != nullptr) {
    raceHook(point);
  }
}
