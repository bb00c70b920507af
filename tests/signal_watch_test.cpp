#include "terminal/posix/signal_watch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "terminal/posix/posix_console.h"

namespace {

bool lineMode(int fd) {
  termios now{};
  return tcgetattr(fd, &now) == 0 && (now.c_lflag & ICANON) != 0 && (now.c_lflag & ECHO) != 0;
}

// Raises Ctrl-Z once, at the race point a test names.
signal_watch::race_point stopAt = signal_watch::race_point::keysReleased;
void stopOnceThere(signal_watch::race_point point) {
  if (point == stopAt) {
    signal_watch::setRaceHook(nullptr);
    raise(SIGTSTP);
  }
}

// A pause that ends, with Ctrl-Z landing at the worst moment: right after the
// mode is given back. After fg the terminal must still be in line mode, and
// stay so when the game goes on to its next wait.
[[noreturn]] void pauseStoppedAtItsEnd(int terminal) {
  setpgid(0, 0);  // A job of its own, which a stop can stop.
  signal(SIGTSTP, SIG_DFL);
  stopAt = signal_watch::race_point::keysReleased;
  signal_watch::setRaceHook(stopOnceThere);
  const std::unique_ptr<signal_watch> watch = signal_watch::start(terminal);
  if (!watch || !watch->startNonCanonical()) {
    _exit(2);
  }
  watch->endNonCanonical();  // Stops here until continued.
  watch->takeEvents();
  _exit(lineMode(terminal) ? 0 : 1);
}

// A pause whose key has come, with Ctrl-Z landing between the wait and the
// read. After fg the read must find the key in non-canonical mode, with no
// Enter to wait for.
[[noreturn]] void pauseStoppedBeforeItsRead(int terminal) {
  setpgid(0, 0);
  signal(SIGTSTP, SIG_DFL);
  stopAt = signal_watch::race_point::keyAwaited;
  signal_watch::setRaceHook(stopOnceThere);
  posix_console con(terminal, terminal, "dumb");
  con.pause();
  con.close();
  _exit(0);
}

struct stopped_game {
  int master = -1;
  int terminal = -1;
  pid_t game = -1;

  // Starts the game in a child on the terminal; true once it has stopped.
  bool startUntilStopped(void (*play)(int terminal)) {
    game = fork();
    if (game == 0) {
      play(terminal);
    }
    int status = 0;
    return game > 0 && waitpid(game, &status, WUNTRACED) == game && WIFSTOPPED(status);
  }
  ~stopped_game() {
    if (game > 0) {
      kill(game, SIGKILL);
      waitpid(game, nullptr, 0);
    }
    close(master);
    close(terminal);
  }
};

// Waits for the game to end within the time given; its exit status, or -1.
int endsWithin(pid_t& game, std::chrono::milliseconds time) {
  const auto deadline = std::chrono::steady_clock::now() + time;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(game, &status, WNOHANG) == game) {
      game = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

#if !defined(__SANITIZE_ADDRESS__)
// Spends the stack, a kilobyte a call.
volatile int depthLimit = 1 << 30;
int deeper(int depth) {
  volatile char room[1024] = {};
  room[0] = static_cast<char>(depth);
  return depth < depthLimit ? deeper(depth + 1) + room[0] : 0;
}

[[noreturn]] void pauseThatSpendsItsStack(int terminal) {
  const std::unique_ptr<signal_watch> watch = signal_watch::start(terminal);
  if (!watch || !watch->startNonCanonical()) {
    _exit(2);
  }
  const rlimit small{std::size_t{64} * 1024, std::size_t{64} * 1024};
  setrlimit(RLIMIT_STACK, &small);
  deeper(0);
  _exit(3);
}
#endif

extern "C" void handlerBeforeTheGame(int /*sig*/) {}

using handler = void (*)(int);

handler handlerOf(int sig) {
  struct sigaction now {};
  sigaction(sig, nullptr, &now);
  return now.sa_handler;
}

}  // namespace

TEST(signal_watch_test, AStopRightAfterAPauseLeavesLineModeForGood) {
  stopped_game run;
  ASSERT_EQ(openpty(&run.master, &run.terminal, nullptr, nullptr, nullptr), 0);
  ASSERT_TRUE(lineMode(run.terminal));
  ASSERT_TRUE(run.startUntilStopped(pauseStoppedAtItsEnd));
  EXPECT_TRUE(lineMode(run.terminal)) << "stopped with the terminal in key mode";
  kill(run.game, SIGCONT);
  EXPECT_EQ(endsWithin(run.game, std::chrono::seconds(5)), 0)
      << "key mode came back after the pause had ended";
}

// Ctrl-Z between the pause's wait and its read, while the shell takes the
// key that had come: after fg the pause still waits, in non-canonical mode,
// with its screen drawn again.
TEST(signal_watch_test, AStopBetweenTheWaitForAKeyAndItsReadStillWaitsAfterFg) {
  stopped_game run;
  ASSERT_EQ(openpty(&run.master, &run.terminal, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(write(run.master, "x", 1), 1);  // The key is there before the pause waits...
  char echo = 0;
  ASSERT_EQ(read(run.master, &echo, 1), 1);  // ...and its echo has come, in line mode.
  ASSERT_TRUE(run.startUntilStopped(pauseStoppedBeforeItsRead));
  EXPECT_TRUE(lineMode(run.terminal)) << "stopped with the terminal in key mode";
  char key = 0;
  ASSERT_EQ(read(run.terminal, &key, 1), 1) << "the shell found no key to take";
  kill(run.game, SIGCONT);
  // The prompt, and after fg the prompt again, after the empty line that
  // is a clear on a dumb terminal.
  const std::string redrawn =
      "Press any key to continue . . . \r\nPress any key to continue . . . ";
  std::string shown;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (shown.size() < redrawn.size() && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{run.master, POLLIN, 0};
    if (poll(&ready, 1, 50) == 1) {
      char buffer[256];
      const ssize_t got = read(run.master, buffer, sizeof buffer);
      shown.append(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    }
  }
  EXPECT_EQ(shown, redrawn) << "no redraw after fg";
  int status = 0;
  EXPECT_EQ(waitpid(run.game, &status, WNOHANG), 0) << "the pause ended without a key";
  EXPECT_FALSE(lineMode(run.terminal)) << "the pause waits in line mode";
  ASSERT_EQ(write(run.master, "y", 1), 1);
  EXPECT_EQ(endsWithin(run.game, std::chrono::seconds(2)), 0);
}

// Only signals at their default action are the game's: one ignored when the
// game starts stays ignored (nohup's SIGHUP), one that someone else handles
// (a sanitizer, a profiler) stays theirs, and after the game every action
// is back.
TEST(signal_watch_test, TakesOverOnlyDefaultActionsAndPutsEveryOneBack) {
  int master = -1;
  int terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  struct sigaction own {};
  own.sa_handler = handlerBeforeTheGame;
  struct sigaction savedUsr1 {};
  struct sigaction savedUsr2 {};
  sigaction(SIGUSR1, &own, &savedUsr1);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGUSR2, &ignore, &savedUsr2);
  const handler interrupt = handlerOf(SIGINT);
  {
    const std::unique_ptr<signal_watch> watch = signal_watch::start(terminal);
    ASSERT_TRUE(watch);
    EXPECT_EQ(handlerOf(SIGUSR1), handlerBeforeTheGame);
    EXPECT_EQ(handlerOf(SIGUSR2), SIG_IGN);
    EXPECT_NE(handlerOf(SIGINT), interrupt) << "Ctrl-C is not watched during the game";
    EXPECT_EQ(signal_watch::start(terminal), nullptr) << "a second watch was let in";
  }
  EXPECT_EQ(handlerOf(SIGUSR1), handlerBeforeTheGame);
  EXPECT_EQ(handlerOf(SIGUSR2), SIG_IGN);
  EXPECT_EQ(handlerOf(SIGINT), interrupt);
  EXPECT_NE(signal_watch::start(terminal), nullptr) << "the first watch's end was not noted";
  sigaction(SIGUSR1, &savedUsr1, nullptr);
  sigaction(SIGUSR2, &savedUsr2, nullptr);
  close(master);
  close(terminal);
}

// While the alternate screen is shown, NOFLSH keeps Ctrl-C from flushing away
// what leaves it; the player's mode is back exactly when the screen is left.
TEST(signal_watch_test, NoFlushWhileTheAlternateScreenIsShown) {
  int master = -1;
  int terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  termios player{};
  ASSERT_EQ(tcgetattr(terminal, &player), 0);
  const auto flags = [terminal] {
    termios now{};
    tcgetattr(terminal, &now);
    return now.c_lflag;
  };
  {
    const std::unique_ptr<signal_watch> watch = signal_watch::start(terminal);
    ASSERT_TRUE(watch);
    watch->wantAlternateScreen();
    EXPECT_TRUE(watch->alternateScreenLost());
    watch->markAlternateScreen(true);
    EXPECT_NE(flags() & NOFLSH, 0U);
    ASSERT_TRUE(watch->startNonCanonical());
    EXPECT_EQ(flags() & (ICANON | ECHO), 0U);
    EXPECT_NE(flags() & NOFLSH, 0U);
    watch->endNonCanonical();
    EXPECT_EQ(flags(), player.c_lflag | NOFLSH);
    watch->markAlternateScreen(false);
    EXPECT_EQ(flags(), player.c_lflag);
  }
  EXPECT_EQ(flags(), player.c_lflag);
  close(master);
  close(terminal);
}

// A game whose stack is spent dies by SIGSEGV, but its handler still runs,
// on a stack of its own, and gives the terminal its mode back first.
TEST(signal_watch_test, ASpentStackStillGivesTheTerminalBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer handles SIGSEGV itself";
#else
  stopped_game run;
  ASSERT_EQ(openpty(&run.master, &run.terminal, nullptr, nullptr, nullptr), 0);
  run.game = fork();
  ASSERT_GE(run.game, 0);
  if (run.game == 0) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    pauseThatSpendsItsStack(run.terminal);
  }
  int status = 0;
  ASSERT_EQ(waitpid(run.game, &status, 0), run.game);
  run.game = -1;
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_TRUE(lineMode(run.terminal)) << "the game died with the terminal in key mode";
#endif
}
