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

}  // namespace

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
