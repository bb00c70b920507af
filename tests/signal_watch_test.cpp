#include "signal_watch.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

namespace {

void stopRightAfterTheModeIsGivenBack() { raise(SIGTSTP); }

bool lineMode(int fd) {
  termios now{};
  return tcgetattr(fd, &now) == 0 && (now.c_lflag & ICANON) != 0 && (now.c_lflag & ECHO) != 0;
}

// A pause that ends, with Ctrl-Z landing at the worst moment: right after the
// mode is given back. After fg the terminal must still be in line mode, and
// stay so when the game goes on to its next wait.
[[noreturn]] void pauseStoppedAtItsEnd(int terminal) {
  setpgid(0, 0);  // A job of its own, which a stop can stop.
  signal(SIGTSTP, SIG_DFL);
  signal_watch watch(terminal, -1, stopRightAfterTheModeIsGivenBack);
  if (!watch.holdKeys()) {
    _exit(2);
  }
  watch.releaseKeys();  // Stops here until continued.
  watch.takeEvents();
  _exit(lineMode(terminal) ? 0 : 1);
}

extern "C" void handlerBeforeTheGame(int /*sig*/) {}

using handler = void (*)(int);

handler handlerOf(int sig) {
  struct sigaction now {};
  sigaction(sig, nullptr, &now);
  return now.sa_handler;
}

}  // namespace

// A signal ignored when the game starts stays ignored (nohup's SIGHUP, a
// shell's background SIGINT), and after the game every action is back.
TEST(signal_watch_test, KeepsIgnoredSignalsIgnoredAndPutsEveryActionBack) {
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
    const signal_watch watch(terminal, terminal);
    EXPECT_EQ(handlerOf(SIGUSR2), SIG_IGN);
    EXPECT_NE(handlerOf(SIGINT), interrupt) << "Ctrl-C is not watched during the game";
  }
  EXPECT_EQ(handlerOf(SIGUSR1), handlerBeforeTheGame);
  EXPECT_EQ(handlerOf(SIGUSR2), SIG_IGN);
  EXPECT_EQ(handlerOf(SIGINT), interrupt);
  EXPECT_EQ(signal_watch::wakeFd(), -1) << "the wake pipe is still open";
  sigaction(SIGUSR1, &savedUsr1, nullptr);
  sigaction(SIGUSR2, &savedUsr2, nullptr);
  close(master);
  close(terminal);
}

TEST(signal_watch_test, AStopRightAfterAPauseLeavesLineModeForGood) {
  int master = -1;
  int terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  ASSERT_TRUE(lineMode(terminal));
  const pid_t game = fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    pauseStoppedAtItsEnd(terminal);
  }
  int status = 0;
  ASSERT_EQ(waitpid(game, &status, WUNTRACED), game);
  ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
  EXPECT_TRUE(lineMode(terminal)) << "stopped with the terminal in key mode";
  kill(game, SIGCONT);
  ASSERT_EQ(waitpid(game, &status, 0), game);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "key mode came back after the pause had ended";
  close(master);
  close(terminal);
}
