#include "terminal/posix/posix_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

namespace {

// The console over two pipes: the test types into one and reads the other.
class posix_console_test : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(typed_), 0);
    ASSERT_EQ(pipe(shown_), 0);
    fcntl(shown_[0], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    for (const int fd : {typed_[0], typed_[1], shown_[0], shown_[1]}) {
      close(fd);
    }
  }

  void type(const std::string& keys) const {
    ASSERT_EQ(write(typed_[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  void endInput() {
    close(typed_[1]);
    typed_[1] = -1;
  }
  // What has been written so far.
  std::string shown() const {
    std::string all;
    char buffer[4096];
    for (ssize_t got = 0; (got = read(shown_[0], buffer, sizeof buffer)) > 0;) {
      all.append(buffer, static_cast<std::size_t>(got));
    }
    return all;
  }

  int typed_[2] = {-1, -1};
  int shown_[2] = {-1, -1};
};

}  // namespace

TEST_F(posix_console_test, InAPipeAClearIsAFormFeedAndAPauseReadsNothing) {
  type("1\n");
  posix_console con(typed_[0], shown_[1], "xterm");
  con.out() << "STAGE1" << std::endl;
  con.clear();
  con.pause();
  int next = 0;
  EXPECT_TRUE(con.in() >> next);
  EXPECT_EQ(next, 1);
  EXPECT_EQ(con.close(), std::nullopt);
  EXPECT_EQ(shown(), "STAGE1\n\fPress any key to continue . . . \n");
}

TEST_F(posix_console_test, WritesOnlyWhenTheGameIsAboutToWait) {
  posix_console con(typed_[0], shown_[1], nullptr);
  con.out() << "Please input player's name: ";
  EXPECT_EQ(shown(), "");
  type("Hero\n");
  std::string name;
  con.in() >> name;
  EXPECT_EQ(shown(), "Please input player's name: ");
  con.out() << "Please choose a job" << std::endl;
  EXPECT_EQ(shown(), "");
  con.close();
  EXPECT_EQ(shown(), "Please choose a job\n");
}

TEST_F(posix_console_test, AFailedWriteStopsAllReadingAndIsTold) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  type("Hero\n1\n");
  posix_console con(typed_[0], full, nullptr);
  con.out() << "Please input player's name: ";
  std::string name;
  EXPECT_FALSE(con.in() >> name);
  const std::optional<io_failure> failure = con.close();
  close(full);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(describe(*failure), "write error: No space left on device");
  char left[16];
  EXPECT_EQ(read(typed_[0], left, sizeof left), 7) << "the game read after the failure";
}

TEST_F(posix_console_test, AFailedReadIsToldAndIsNoEndOfInput) {
  const int directory = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  posix_console con(directory, shown_[1], nullptr);
  std::string name;
  EXPECT_FALSE(con.in() >> name);
  const std::optional<io_failure> failure = con.close();
  close(directory);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->error, EISDIR);
  EXPECT_EQ(describe(*failure), "read error: Is a directory");
}

TEST_F(posix_console_test, TheEndOfInputIsNoFailure) {
  endInput();
  posix_console con(typed_[0], shown_[1], nullptr);
  con.out() << "Please input player's name: ";
  std::string name;
  EXPECT_FALSE(con.in() >> name);
  EXPECT_EQ(con.close(), std::nullopt);
  EXPECT_EQ(shown(), "Please input player's name: ") << "a pipe gets no extra line end";
}

TEST_F(posix_console_test, AFullNonBlockingOutputIsWaitedForNotFailed) {
  // Another program may leave the output non-blocking: a full pipe then says
  // EAGAIN, and the game waits until its reader takes more.
  fcntl(shown_[1], F_SETFL, O_NONBLOCK);
  const std::string screen(300000, 'x');
  std::string received;
  std::thread reader([this, &received, &screen] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (received.size() < screen.size() && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{shown_[0], POLLIN, 0};
      poll(&ready, 1, 1000);
      received += shown();
    }
  });
  endInput();
  posix_console con(typed_[0], shown_[1], nullptr);
  con.out() << screen;
  EXPECT_EQ(con.close(), std::nullopt);
  reader.join();
  EXPECT_EQ(received, screen);
}

namespace {

std::size_t openDescriptors() {
  const std::filesystem::directory_iterator fds("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(fds, std::filesystem::directory_iterator()));
}

}  // namespace

// At a terminal: a player's console, over both ends of a pseudo-terminal
// that is not the test's controlling terminal (so it is always in the
// foreground).
TEST(posix_player_console_test, CloseGivesBackTheSignalsAndTheWakePipe) {
  int master = -1;
  int terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  fcntl(master, F_SETFL, O_NONBLOCK);
  const std::size_t before = openDescriptors();
  {
    posix_console con(terminal, terminal, "xterm");
    EXPECT_GT(openDescriptors(), before) << "no wake pipe while the game runs";
    con.out() << "Please input player's name: ";
    EXPECT_EQ(con.close(), std::nullopt);
    EXPECT_EQ(openDescriptors(), before);
    struct sigaction interrupt {};
    sigaction(SIGINT, nullptr, &interrupt);
    EXPECT_EQ(interrupt.sa_handler, SIG_DFL) << "the game's handler outlived its close";
  }
  close(master);
  close(terminal);
}

TEST(posix_player_console_test, AFailedReadOfAPauseKeyIsTold) {
  int master = -1;
  int terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  // The keyboard is the same terminal, opened for writing only: a key comes,
  // and reading it fails.
  const int keyboard = open(ptsname(master), O_WRONLY | O_NOCTTY);
  ASSERT_GE(keyboard, 0);
  ASSERT_EQ(write(master, "x", 1), 1);
  posix_console con(keyboard, terminal, "xterm");
  con.pause();
  const std::optional<io_failure> failure = con.close();
  for (const int fd : {keyboard, terminal, master}) {
    close(fd);
  }
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(describe(*failure), "read error: Bad file descriptor");
}
