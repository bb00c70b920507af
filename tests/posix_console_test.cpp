#include "posix_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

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
