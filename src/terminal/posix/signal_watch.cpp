#include "terminal/posix/signal_watch.h"

#include <fcntl.h>    // for open, fcntl
#include <termios.h>  // for tcgetattr, tcsetattr, tcflush
#include <unistd.h>   // for pipe, read, write, ttyname_r, tcgetpgrp

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

#include "terminal/posix/signal_state.h"
#include "terminal/screen_controls.h"

handler_state handlerState;

namespace {

void resetShared(int terminal) {
  handlerState.terminal = terminal;
  handlerState.leaveFd = -1;
  handlerState.wakeWrite = -1;
  handlerState.modeChanged = 0;
  handlerState.screenShown = 0;
  handlerState.nonCanonicalWanted = 0;
  handlerState.screenWanted = 0;
  handlerState.redrawAsked = 0;
  handlerState.stops = 0;
  handlerState.continues = 0;
}

bool watchLive = false;  // One watch at a time: the handlers serve one game.
void (*raceHook)(signal_watch::race_point) = nullptr;
std::array<struct sigaction, NSIG> previous{};

bool inForeground() {
  const pid_t owner = tcgetpgrp(handlerState.terminal);
  return owner < 0 || owner == getpgrp();
}

// Leaves the alternate screen without waiting. When the terminal takes no
// more now (its output suspended by Ctrl-S, or its reader gone quiet), what
// it still holds of the game's drawing is dropped so that the leave sequence
// fits, output suspended by Ctrl-S is resumed (turning IXON off does that)
// so that it goes out, and CAN first ends any sequence that the drop cut
// short.
void leaveScreenNow() {
  const ssize_t put = write(handlerState.leaveFd, kLeaveScreen.data(), kLeaveScreen.size());
  if (put == static_cast<ssize_t>(kLeaveScreen.size())) {
    return;
  }
  tcflush(handlerState.leaveFd, TCOFLUSH);
  termios before{};
  const bool known = tcgetattr(handlerState.terminal, &before) == 0;
  if (known) {
    termios flowing = before;
    flowing.c_iflag &= ~static_cast<tcflag_t>(IXON);
    tcsetattr(handlerState.terminal, TCSANOW, &flowing);
  }
  const ssize_t ignored =
      write(handlerState.leaveFd, kCancelAndLeave.data(), kCancelAndLeave.size());
  static_cast<void>(ignored);
  if (known) {
    tcsetattr(handlerState.terminal, TCSANOW, &before);
  }
}

// The screen first, then the mode: until the mode is the player's again,
// NOFLSH keeps a second Ctrl-C from flushing the leave sequence away.
void giveBack() {
  if (handlerState.screenShown != 0) {
    leaveScreenNow();
    handlerState.screenShown = 0;
  }
  if (handlerState.modeChanged != 0) {
    tcsetattr(handlerState.terminal, TCSANOW, &handlerState.playerMode);
    handlerState.modeChanged = 0;
  }
}

void askForRedraw() {
  handlerState.redrawAsked = 1;
  const char byte = 0;
  const ssize_t ignored = write(handlerState.wakeWrite, &byte, 1);  // The pipe never blocks.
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
  if (handlerState.nonCanonicalWanted == 0 || !inForeground() ||
      tcgetattr(handlerState.terminal, &handlerState.playerMode) != 0) {
    return;
  }
  const termios mode = gameMode(handlerState.playerMode, handlerState.screenWanted != 0, true);
  if (tcsetattr(handlerState.terminal, TCSANOW, &mode) == 0) {
    handlerState.modeChanged = 1;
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
  handlerState.stops = handlerState.stops + 1;
  retakeAfterContinue();
  askForRedraw();
  errno = savedErrno;
}

extern "C" void onContinue(int /*sig*/) {
  const int savedErrno = errno;
  handlerState.continues = handlerState.continues + 1;
  askForRedraw();
  errno = savedErrno;
}

extern "C" void onResize(int /*sig*/) {
  const int savedErrno = errno;
  askForRedraw();
  errno = savedErrno;
}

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
  handlerState.leaveFd = openLeaveFd(terminal);
  openWakePipe(wakeRead_, handlerState.wakeWrite);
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
  if (handlerState.modeChanged != 0) {
    setMode(handlerState.terminal, handlerState.playerMode);
  }
  sigaltstack(&previousAltStack_, nullptr);
  closeOwn(wakeRead_, -1);
  closeOwn(handlerState.wakeWrite, -1);
  closeOwn(handlerState.leaveFd, handlerState.terminal);
  resetShared(-1);
  watchLive = false;
}

int signal_watch::wakeFd() const { return wakeRead_; }

int signal_watch::stops() { return handlerState.stops; }

bool signal_watch::awaitForeground(int stop) {
  while (!inForeground()) {
    // Stopped as the terminal stops a job that touches it from the
    // background; the shell's fg continues it.
    const int continuesBefore = handlerState.continues;
    raise(stop);
    // cppcheck-suppress unreachableCode ; raise returns once the game is continued.
    if (handlerState.continues == continuesBefore) {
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
  const bool redraw = handlerState.redrawAsked != 0;
  handlerState.redrawAsked = 0;
  return redraw;
}

void signal_watch::setRaceHook(void (*hook)(race_point)) { raceHook = hook; }

void signal_watch::reach(race_point point) {
  if (raceHook != nullptr) {
    raceHook(point);
  }
}
