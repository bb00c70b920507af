#include "terminal/posix/signal_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <string>

#include "scripted_system_calls.h"
#include "terminal/posix/posix_console.h"
#include "terminal_mode.h"

namespace {

extern "C" void handlerBeforeTheGame(int /*sig*/) {}

using handler = void (*)(int);

handler handlerOf(int sig) {
  struct sigaction now {};
  sigaction(sig, nullptr, &now);
  return now.sa_handler;
}

bool blocked(int sig) {
  sigset_t mask;
  sigemptyset(&mask);
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, sig) == 1;
}

[[maybe_unused]] bool lineMode(int fd) {  // Not used where the sanitizer takes SIGSEGV.
  termios now{};
  return tcgetattr(fd, &now) == 0 && (now.c_lflag & ICANON) != 0 && (now.c_lflag & ECHO) != 0;
}

// Takes what the watch has noted after a wait that lets in what waits.
signal_watch::asked waitNotAtAll(signal_watch& watch) {
  pollfd none{-1, 0, 0};
  const timespec now{0, 0};
  watch.wait(none, &now);
  return signal_watch::take();
}

}  // namespace

// Only signals at their default action are the game's: one ignored when the
// game starts stays ignored (nohup's SIGHUP), one that someone else handles
// (a sanitizer, a profiler) stays theirs, and after the game every action
// is back.
TEST(signal_watch_test, TakesOverOnlyDefaultActionsAndPutsEveryOneBack) {
  struct sigaction own {};
  own.sa_handler = handlerBeforeTheGame;
  struct sigaction savedUsr1 {};
  struct sigaction savedUsr2 {};
  sigaction(SIGUSR1, &own, &savedUsr1);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGUSR2, &ignore, &savedUsr2);
  const handler interrupt = handlerOf(SIGINT);
  stack_t stackBefore{};
  sigaltstack(nullptr, &stackBefore);
  {
    const std::unique_ptr<signal_watch> watch = signal_watch::start(posixSystemCalls());
    ASSERT_TRUE(watch);
    stack_t ownStack{};
    sigaltstack(nullptr, &ownStack);
    EXPECT_EQ(ownStack.ss_flags & SS_DISABLE, 0) << "no stack of the handlers' own";
    EXPECT_EQ(handlerOf(SIGUSR1), handlerBeforeTheGame);
    EXPECT_EQ(handlerOf(SIGUSR2), SIG_IGN);
    EXPECT_FALSE(blocked(SIGUSR1)) << "someone else's signal was made to wait";
    EXPECT_NE(handlerOf(SIGINT), interrupt) << "Ctrl-C is not watched during the game";
    EXPECT_EQ(signal_watch::start(posixSystemCalls()), nullptr) << "a second watch was let in";
  }
  EXPECT_EQ(handlerOf(SIGUSR1), handlerBeforeTheGame);
  EXPECT_EQ(handlerOf(SIGUSR2), SIG_IGN);
  EXPECT_EQ(handlerOf(SIGINT), interrupt);
  stack_t stackAfter{};
  sigaltstack(nullptr, &stackAfter);
  EXPECT_EQ(stackAfter.ss_sp, stackBefore.ss_sp) << "the handlers' stack outlived the game";
  EXPECT_EQ(stackAfter.ss_flags, stackBefore.ss_flags);
  EXPECT_NE(signal_watch::start(posixSystemCalls()), nullptr)
      << "the first watch's end was not noted";
  sigaction(SIGUSR1, &savedUsr1, nullptr);
  sigaction(SIGUSR2, &savedUsr2, nullptr);
}

// The asynchronous signals wait, blocked, for the one wait; the faults never
// wait, and SIGTTIN and SIGTTOU stay the kernel's, neither blocked nor
// caught. After the game the mask is as it was.
TEST(signal_watch_test, AsynchronousSignalsWaitForTheWaitAndNoOtherDoes) {
  const struct {
    int sig;
    bool waits;
  } kCases[] = {
      // Asynchronous: they wait for the wait.
      {SIGINT, true},
      {SIGQUIT, true},
      {SIGTERM, true},
      {SIGHUP, true},
      {SIGTSTP, true},
      {SIGCONT, true},
      {SIGWINCH, true},
      {SIGALRM, true},
      {SIGPIPE, true},
      {SIGUSR1, true},
      {SIGUSR2, true},
      {SIGXCPU, true},
      {SIGXFSZ, true},
      {SIGVTALRM, true},
      {SIGPROF, true},
      {SIGSTKFLT, true},
      {SIGPWR, true},
      {SIGPOLL, true},
      {SIGRTMIN, true},
      {SIGRTMAX, true},
      {SIGRTMIN + 3, true},
      // The program's own faults and abort; the kernel's stops; the ignored.
      {SIGSEGV, false},
      {SIGBUS, false},
      {SIGFPE, false},
      {SIGILL, false},
      {SIGTRAP, false},
      {SIGSYS, false},
      {SIGABRT, false},
      {SIGTTIN, false},
      {SIGTTOU, false},
      {SIGCHLD, false},
  };
  {
    const std::unique_ptr<signal_watch> watch = signal_watch::start(posixSystemCalls());
    ASSERT_TRUE(watch);
    for (const auto& c : kCases) {
      SCOPED_TRACE(strsignal(c.sig));
      EXPECT_EQ(blocked(c.sig), c.waits);
    }
    EXPECT_EQ(handlerOf(SIGTTIN), SIG_DFL);
    EXPECT_EQ(handlerOf(SIGTTOU), SIG_DFL);
    EXPECT_NE(handlerOf(SIGSEGV), SIG_DFL) << "a fault would not give the terminal back";
  }
  for (const auto& c : kCases) {
    SCOPED_TRACE(strsignal(c.sig));
    EXPECT_FALSE(blocked(c.sig));
  }
}

// A signal that comes while the game computes is taken at the next wait,
// and only there; each is noted once.
TEST(signal_watch_test, ASignalIsTakenInTheWaitAlone) {
  const std::unique_ptr<signal_watch> watch = signal_watch::start(posixSystemCalls());
  ASSERT_TRUE(watch);
  raise(SIGWINCH);
  // cppcheck-suppress unreachableCode ; raise returns: the signal waits, blocked.
  const signal_watch::asked before = signal_watch::take();
  EXPECT_FALSE(before.resized) << "a resize was taken outside the wait";
  const signal_watch::asked taken = waitNotAtAll(*watch);
  EXPECT_TRUE(taken.resized);
  EXPECT_FALSE(taken.continued || taken.stop);
  const signal_watch::asked again = waitNotAtAll(*watch);
  EXPECT_FALSE(again.resized || again.continued || again.stop) << "a signal was noted twice";
  raise(SIGCONT);
  // cppcheck-suppress unreachableCode ; raise returns: the signal waits, blocked.
  EXPECT_TRUE(waitNotAtAll(*watch).continued);
}

// A wait that finds its descriptor ready at once takes what came all the
// same: a stream of input (a paste) that is always there never keeps a
// signal waiting.
TEST(signal_watch_test, AWaitThatIsReadyAtOnceStillTakesTheSignals) {
  int typed[2];
  ASSERT_EQ(pipe(typed), 0);
  ASSERT_EQ(write(typed[1], "x", 1), 1);
  {
    const std::unique_ptr<signal_watch> watch = signal_watch::start(posixSystemCalls());
    ASSERT_TRUE(watch);
    raise(SIGWINCH);
    // cppcheck-suppress unreachableCode ; raise returns: the signal waits, blocked.
    pollfd ready{typed[0], POLLIN, 0};
    EXPECT_EQ(watch->wait(ready, nullptr), 1);
    EXPECT_NE(ready.revents & POLLIN, 0);
    EXPECT_TRUE(signal_watch::take().resized) << "the resize waited for a wait that blocks";
  }
  close(typed[0]);
  close(typed[1]);
}

namespace {

// How the game starts: one of the kernel's background stops ignored or
// blocked, the game in the foreground of its terminal or not.
struct stops_start {
  int sig;
  bool ignored;  // Ignored, or else blocked.
  bool foreground;
};

// What a game that starts so shows at a pause on a terminal of its own,
// given a key once it waits for one; whether it found a player, and whether
// it set the terminal's mode.
struct paused {
  std::string shown;
  bool player;
  bool modeSet;
};

paused pauseStartedWith(const stops_start& start) {
  int master = -1;
  int terminal = -1;
  if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) {
    return {"no terminal", false, false};
  }
  fcntl(master, F_SETFL, O_NONBLOCK);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved {};
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, start.sig);
  if (start.ignored) {
    sigaction(start.sig, &ignore, &saved);
  } else {
    sigprocmask(SIG_BLOCK, &only, nullptr);
  }
  scripted_system_calls calls;
  calls.foreground =
      start.foreground ? scripted_system_calls::owner::game : scripted_system_calls::owner::other;
  calls.before = [&](scripted_system_calls::call what, int /*nth*/) {
    if (what == scripted_system_calls::call::ppoll && calls.count(what) == 1 && start.foreground) {
      EXPECT_EQ(write(master, "x", 1), 1);  // The key for the pause, once it waits.
    }
  };
  paused result{"", false, false};
  {
    posix_console con(terminal, terminal, "xterm", calls);
    con.pause();
    EXPECT_EQ(con.close(), std::nullopt);
    result.player = con.playedByPlayer();
  }
  if (start.ignored) {
    sigaction(start.sig, &saved, nullptr);
  } else {
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
  }
  result.modeSet = calls.count(scripted_system_calls::call::tcsetattr) > 0;
  char buffer[256];
  for (ssize_t got = 0; (got = read(master, buffer, sizeof buffer)) > 0;) {
    result.shown.append(buffer, static_cast<std::size_t>(got));
  }
  close(master);
  close(terminal);
  return result;
}

}  // namespace

// With SIGTTIN or SIGTTOU ignored or blocked when the game starts (as a
// terminal multiplexer starts its panes' programs), the game in the
// foreground is a player all the same: its screen, and a pause that waits
// for a key in key mode. In the background it is no player.
TEST(signal_watch_test, TheKernelsStopsIgnoredMakeNoPlayerInTheBackgroundOnly) {
  const std::string plain = "Press any key to continue . . . \r\n";
  std::string onItsScreen = "\x1b[?1049h\x1b[H";
  onItsScreen += plain;
  onItsScreen += "\x1b[?1049l";
  onItsScreen += plain;
  for (const int sig : {SIGTTIN, SIGTTOU}) {
    for (const bool ignored : {true, false}) {
      for (const bool foreground : {true, false}) {
        SCOPED_TRACE(std::string(strsignal(sig)) + (ignored ? " ignored" : " blocked") +
                     (foreground ? ", in the foreground" : ", in the background"));
        const paused seen = pauseStartedWith({sig, ignored, foreground});
        EXPECT_EQ(seen.player, foreground);
        EXPECT_EQ(seen.modeSet, foreground) << "the mode was taken, or not";
        EXPECT_EQ(seen.shown, foreground ? onItsScreen : plain);
      }
    }
  }
}

namespace {

#if !defined(__SANITIZE_ADDRESS__)
// Spends the stack, a kilobyte a call.
volatile int depthLimit = 1 << 30;
int deeper(int depth) {
  volatile char room[1024] = {};
  room[0] = static_cast<char>(depth);
  return depth < depthLimit ? deeper(depth + 1) + room[0] : 0;
}

// A pause whose wait spends the stack, with the terminal in key mode.
[[noreturn]] void pauseThatSpendsItsStack(int terminal) {
  scripted_system_calls calls;
  calls.before = [](scripted_system_calls::call what, int nth) {
    if (what == scripted_system_calls::call::ppoll && nth == 1) {
      const rlimit small{std::size_t{64} * 1024, std::size_t{64} * 1024};
      setrlimit(RLIMIT_STACK, &small);
      deeper(0);
    }
  };
  posix_console con(terminal, terminal, "xterm", calls);
  con.pause();
  _exit(3);
}
#endif

}  // namespace

// A game whose stack is spent dies by SIGSEGV, but its handler still runs,
// on a stack of its own, and gives the terminal its mode back first.
TEST(signal_watch_test, ASpentStackStillGivesTheTerminalBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer handles SIGSEGV itself";
#else
  int master = -1;
  int terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  const pid_t game = fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    pauseThatSpendsItsStack(terminal);
  }
  int status = 0;
  ASSERT_EQ(waitpid(game, &status, 0), game);
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_TRUE(lineMode(terminal)) << "the game died with the terminal in key mode";
  close(master);
  close(terminal);
#endif
}

namespace {

std::string allShown(int master) {
  std::string all;
  char buffer[4096];
  for (ssize_t got = 0; (got = read(master, buffer, sizeof buffer)) > 0;) {
    all.append(buffer, static_cast<std::size_t>(got));
  }
  return all;
}

// A pause at the alternate screen, in a child, ended by Ctrl-C at its wait;
// at the given step of the leave (before or after each call that the
// handler makes), a second Ctrl-C as the terminal takes it: the signal,
// and without NOFLSH the drop of what the terminal has not shown yet (here,
// a slow terminal, all that was written).
[[noreturn]] void pauseEndedByTwoCtrlCs(int master, int terminal, int secondAt) {
  scripted_system_calls calls;
  bool leaving = false;
  int steps = 0;
  const auto ctrlC = [master, terminal] {
    raise(SIGINT);
    // cppcheck-suppress unreachableCode ; raise returns: the signal waits, blocked.
    termios now{};
    tcgetattr(terminal, &now);
    if ((now.c_lflag & NOFLSH) == 0) {
      allShown(master);
    }
  };
  calls.before = [&](scripted_system_calls::call what, int /*nth*/) {
    if (leaving && ++steps == secondAt) {
      ctrlC();
    }
    if (!leaving && what == scripted_system_calls::call::ppoll) {
      leaving = true;
      ctrlC();
    }
  };
  calls.after = [&](scripted_system_calls::call /*what*/, int /*nth*/) {
    if (leaving && ++steps == secondAt) {
      ctrlC();
    }
  };
  posix_console con(terminal, terminal, "xterm", calls);
  con.out() << "STAGE1" << std::endl;
  con.pause();
  _exit(3);
}

}  // namespace

// Two Ctrl-C keys: the first ends the game at its wait, the second comes at
// any one step while the first gives the terminal back. The second waits,
// blocked, until the terminal is the player's again, the screen left and
// the mode back exactly; and the game ends by the first.
TEST(signal_watch_test, ASecondCtrlCAtEachStepOfTheLeaveStillGivesTheScreenBack) {
  for (int step = 0; step <= 16; ++step) {
    SCOPED_TRACE("the second Ctrl-C at step " + std::to_string(step));
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    termios player{};
    ASSERT_EQ(tcgetattr(terminal, &player), 0);
    fcntl(master, F_SETFL, O_NONBLOCK);
    const pid_t game = fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
      pauseEndedByTwoCtrlCs(master, terminal, step);
    }
    int status = 0;
    ASSERT_EQ(waitpid(game, &status, 0), game);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
    const std::string shown = allShown(master);
    const std::size_t leave = shown.rfind("\x1b[?1049l");
    EXPECT_NE(leave, std::string::npos) << shown;
    EXPECT_EQ(shown.find("\x1b[?1049h", leave == std::string::npos ? 0 : leave), std::string::npos)
        << shown;
    termios now{};
    tcgetattr(terminal, &now);
    EXPECT_TRUE(sameMode(now, player)) << "not the player's mode";
    close(master);
    close(terminal);
  }
}
