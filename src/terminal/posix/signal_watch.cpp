#include "terminal/posix/signal_watch.h"

#if defined(__linux__)
#include <sys/prctl.h>  // for PR_SET_PDEATHSIG
#endif

#include <array>
#include <vector>

namespace {

// Everything that a handler touches, in one place. The undo stack is fixed
// while a watch lives; the notes are written by the handlers, which run
// only inside the one wait (or at a fault, which writes none), and read and
// cleared after it, with the signals blocked again.
struct handler_state {
  undo_stack* undo = nullptr;  // The live watch's, or nullptr when none lives.
  volatile sig_atomic_t stopAsked = 0;
  volatile sig_atomic_t continued = 0;
  volatile sig_atomic_t resized = 0;
};
handler_state shared;

extern "C" void onEnding(int sig) {
  if (shared.undo != nullptr) {
    shared.undo->rollBack();
  }
  // Raised again at its default action, the signal ends the game as soon as
  // it is let in below, and the shell sees the usual cause of death. Any
  // other signal waits, blocked, until then.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(sig, &fallback, nullptr);
  raise(sig);
  // cppcheck-suppress unreachableCode ; raise returns: the signal waits, blocked, meanwhile.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

extern "C" void onStop(int /*sig*/) { shared.stopAsked = 1; }
extern "C" void onContinue(int /*sig*/) { shared.continued = 1; }
extern "C" void onResize(int /*sig*/) { shared.resized = 1; }
// Only ends the wait: the game then asks whether its shell is still there.
extern "C" void onParentEnded(int /*sig*/) {}

// What Linux sends the game when its parent (the shell that started it)
// ends. SIGURG is ignored by default, and otherwise comes only to the owner
// of a socket, which the game never is.
constexpr int kParentEnded = SIGURG;

// Those that the program raises at itself, where it is, and that can never
// wait for the wait.
constexpr std::array kSynchronous = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};

// Every other signal whose default action ends or stops the game and that
// can be caught, and the two that ask for a redraw; never SIGTTIN or SIGTTOU.
std::vector<int> asynchronousSignals() {
  std::vector<int> signals = {SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,
                              SIGPIPE,   SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,
                              SIGVTALRM, SIGPROF, SIGTSTP, SIGCONT, SIGWINCH};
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
    case SIGTSTP: return onStop;
    case SIGCONT: return onContinue;
    case SIGWINCH: return onResize;
    case kParentEnded: return onParentEnded;
    default: return onEnding;
  }
}

bool atDefaultAction(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

constexpr std::size_t kAltStackSize = std::size_t{64} * 1024;

}  // namespace

std::unique_ptr<signal_watch> signal_watch::start(system_calls& calls) {
  if (shared.undo != nullptr) {
    return nullptr;
  }
  return std::unique_ptr<signal_watch>(new signal_watch(calls));
}

signal_watch::signal_watch(system_calls& calls)
    : calls_(calls),
      undo_(calls),
      altStack_(std::make_unique_for_overwrite<char[]>(kAltStackSize)) {
  shared = handler_state{};
  shared.undo = &undo_;
  // A handler still runs when the game's stack is spent, so that even then
  // the terminal is given back before the game dies. The stack is left as
  // it comes (a handler writes its frames before it reads them).
  stack_t stack{};
  stack.ss_sp = altStack_.get();
  stack.ss_size = kAltStackSize;
  sigaltstack(&stack, &previousAltStack_);
  catchSignals();
}

void signal_watch::catchSignals() {
  // Every asynchronous signal waits from the first step: one that comes
  // while the actions are looked at and taken over must not end the game
  // at its default action, as the watch's start may come after the game's
  // last answer was read. Those that the watch leaves alone are let in
  // again at the end.
  sigset_t all;
  sigemptyset(&all);
  for (const int sig : asynchronousSignals()) {
    sigaddset(&all, sig);
  }
  sigaddset(&all, kParentEnded);
  sigprocmask(SIG_BLOCK, &all, &before_);
  sigemptyset(&blocked_);
  const auto takeOver = [this](int sig, bool blocks) {
    struct sigaction before {};
    sigaction(sig, nullptr, &before);
    if (!atDefaultAction(before)) {
      return;  // Ignored, or someone else's: so it stays.
    }
    previous_.emplace_back(sig, before);
    if (blocks) {
      sigaddset(&blocked_, sig);
    }
  };
  for (const int sig : asynchronousSignals()) {
    takeOver(sig, true);
  }
  for (const int sig : kSynchronous) {
    takeOver(sig, false);
  }
  takeOver(kParentEnded, true);
  for (const auto& taken : previous_) {
    struct sigaction action {};
    action.sa_handler = handlerFor(taken.first);
    action.sa_mask = blocked_;  // While a handler runs, every watched signal waits.
    action.sa_flags = SA_ONSTACK;
    sigaction(taken.first, &action, nullptr);
  }
  // The game's mask and the watched signals: those left alone come in now.
  sigset_t watched = before_;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&blocked_, sig) == 1) {
      sigaddset(&watched, sig);
    }
  }
  sigprocmask(SIG_SETMASK, &watched, nullptr);
#if defined(__linux__)
  if (sigismember(&blocked_, kParentEnded) == 1) {
    prctl(PR_SET_PDEATHSIG, kParentEnded);
  }
#endif
}

signal_watch::~signal_watch() {
  undo_.rollBack();
#if defined(__linux__)
  prctl(PR_SET_PDEATHSIG, 0);
#endif
  for (const auto& [sig, before] : previous_) {
    sigaction(sig, &before, nullptr);
  }
  shared = handler_state{};
  sigaltstack(&previousAltStack_, nullptr);
  sigprocmask(SIG_SETMASK, &before_, nullptr);  // What came meanwhile now takes its own action.
}

// The kernel lets a signal in only where ppoll would block; one that finds
// the descriptor ready at once masks them again first. So a wait that
// returns ready lets in what came meanwhile, with a look that does not wait.
int signal_watch::wait(pollfd& ready, const timespec* timeout) {
  const int found = calls_.ppoll(&ready, 1, timeout, &before_);
  if (found > 0 && signalWaits()) {
    const timespec now{0, 0};
    calls_.ppoll(nullptr, 0, &now, &before_);
  }
  return found;
}

bool signal_watch::signalWaits() const {
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) != 0) {
    return false;
  }
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&pending, sig) == 1 && sigismember(&blocked_, sig) == 1) {
      return true;
    }
  }
  return false;
}

signal_watch::asked signal_watch::take() {
  asked came;
  came.stop = shared.stopAsked != 0;
  came.continued = shared.continued != 0;
  came.resized = shared.resized != 0;
  shared.stopAsked = 0;
  shared.continued = 0;
  shared.resized = 0;
  return came;
}

void signal_watch::stop() {
  struct sigaction stopping {};
  stopping.sa_handler = SIG_DFL;
  struct sigaction watching {};
  sigaction(SIGTSTP, &stopping, &watching);
  raise(SIGTSTP);
  // The wait lets in the stop, which takes its default action there, and
  // the continue that ends it: the wait returns once the continue's handler
  // has run, or at once when the kernel drops the stop. That continue is
  // the stop's own; whatever else came waits for the next wait.
  sigset_t stopAndContinue;
  sigprocmask(SIG_BLOCK, nullptr, &stopAndContinue);
  sigdelset(&stopAndContinue, SIGTSTP);
  sigdelset(&stopAndContinue, SIGCONT);
  pollfd none{-1, 0, 0};
  const timespec now{0, 0};
  calls_.ppoll(&none, 1, &now, &stopAndContinue);
  shared.continued = 0;
  sigaction(SIGTSTP, &watching, nullptr);
}
