/*
 * Checks how the console clears and pauses when its descriptors are not a terminal, using string
 * streams to hold the input and catch the output.
 */
#include "terminal_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <sstream>
#include <string>

// Standing in for a pipe or a file: a descriptor that is no terminal.
#ifdef _WIN32
constexpr const char* kNoTerminal = "NUL";
#else
constexpr const char* kNoTerminal = "/dev/null";
#endif

class terminal_console_test : public testing::Test {
 protected:
  // Checked here because an ASSERT cannot be used in a constructor.
  void SetUp() override { ASSERT_GE(notTerminal_, 0); }
  void TearDown() override { close(notTerminal_); }

  // Declared before con_, which is built from it and from both streams.
  int notTerminal_ = open(kNoTerminal, O_RDWR);
  std::istringstream in_{"1\n"};
  std::ostringstream out_;
  terminal_console con_{in_, out_, notTerminal_, notTerminal_};
};

TEST_F(terminal_console_test, ClearWithoutATerminalIsAFormFeed) {
  con_.clear();
  EXPECT_EQ(out_.str(), "\f");
}

TEST_F(terminal_console_test, PauseWithoutATerminalPromptsAndReadsNothing) {
  con_.pause();
  EXPECT_EQ(out_.str(), "Press any key to continue . . . \n");
  int next = 0;
  // The waiting "1" must survive the pause for the next read.
  EXPECT_TRUE(in_ >> next);
  EXPECT_EQ(next, 1);
}
