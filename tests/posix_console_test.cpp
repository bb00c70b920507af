#include "terminal/posix/posix_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scripted_system_calls.h"
#include "terminal_mode.h"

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

TEST_F(posix_console_test, PipesAreNoPlayer) {
  type("Hero\n");
  posix_console con(typed_[0], shown_[1], "xterm");
  std::string name;
  con.in() >> name;
  con.pause();
  con.close();
  EXPECT_FALSE(con.playedByPlayer());
}

namespace {

// When the game's end meets a signal: none, while it plays (before its
// close), or during its keep (after the close, before the console's end).
enum class signal_at { none, play, keep };

// Ends a game of con's in a child: a name read, the close, the keep (a byte
// written to kept), the console's end, with sig raised at the moment given.
// The child's status, as waitpid tells it.
int endInAChild(const std::function<std::unique_ptr<posix_console>()>& open, signal_at at, int sig,
                int kept) {
  const pid_t child = fork();
  if (child == 0) {
    {
      const std::unique_ptr<posix_console> con = open();
      std::string name;
      con->in() >> name;
      if (at == signal_at::play) {
        raise(sig);
      }
      if (con->close()) {
        _exit(3);
      }
      if (at == signal_at::keep) {
        raise(sig);
      }
      if (write(kept, "k", 1) != 1) {
        _exit(4);
      }
    }
    _exit(0);
  }
  int status = -1;
  waitpid(child, &status, 0);
  return status;
}

// Which moment a row of the table below is.
const char* nameOf(signal_at at) {
  switch (at) {
    case signal_at::none: return "no signal";
    case signal_at::play: return "a signal while it plays";
    case signal_at::keep: return "a signal during the keep";
  }
  return "";
}

}  // namespace

namespace {

// Whether sig is blocked now, and whether its action is the one given.
bool blockedNow(int sig) {
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, sig) == 1;
}
bool actionIs(int sig, const struct sigaction& expected) {
  struct sigaction now {};
  sigaction(sig, nullptr, &now);
  return now.sa_handler == expected.sa_handler;
}

}  // namespace

// A piped game holds the ending signals from its close only when a keep
// follows it, and through that keep alone: once the keep is done they take
// their action at once, before the program goes on (to read where the game
// stands). With no keep to follow, its close takes over no signal at all.
TEST_F(posix_console_test, APipedGameHoldsTheEndingSignalsOnlyForAKeepThatFollows) {
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  for (const bool keepFollows : {true, false}) {
    SCOPED_TRACE(keepFollows ? "a keep follows" : "no keep follows");
    type("Hero\n");
    posix_console con(typed_[0], shown_[1], "xterm");
    con.expectKeep(keepFollows);
    std::string name;
    EXPECT_TRUE(con.in() >> name);
    EXPECT_EQ(con.close(), std::nullopt);
    EXPECT_EQ(blockedNow(SIGINT), keepFollows);
    EXPECT_EQ(actionIs(SIGINT, before), !keepFollows);
    bool heldInTheKeep = false;
    con.keepUnlessEnded([&heldInTheKeep] { heldInTheKeep = blockedNow(SIGINT); });
    EXPECT_EQ(heldInTheKeep, keepFollows);
    EXPECT_FALSE(blockedNow(SIGINT)) << "a Ctrl-C after the keep would wait for the console's end";
    EXPECT_TRUE(actionIs(SIGINT, before));
  }
}

// With no keep to follow, a signal after the piped game's close ends it at
// once, by that signal, as it would while it plays.
TEST_F(posix_console_test, ASignalAfterAPipedGameThatKeepsNothingEndsItAtOnce) {
  int kept[2];
  ASSERT_EQ(pipe(kept), 0);
  fcntl(kept[0], F_SETFL, O_NONBLOCK);
  type("Hero\n");
  const int status = endInAChild(
      [this] {
        auto con = std::make_unique<posix_console>(typed_[0], shown_[1], "xterm");
        con->expectKeep(false);
        return con;
      },
      signal_at::keep, SIGTERM, kept[1]);
  char byte = 0;
  EXPECT_EQ(read(kept[0], &byte, 1), -1);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  close(kept[0]);
  close(kept[1]);
}

// A signal that comes once the game has reached its end waits for the keep,
// then ends the game by that very signal; one that comes while it plays
// ends it at once, and nothing is kept.
TEST_F(posix_console_test, ASignalAfterThePipedGamesEndWaitsForTheKeep) {
  int kept[2];
  ASSERT_EQ(pipe(kept), 0);
  fcntl(kept[0], F_SETFL, O_NONBLOCK);
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    for (const signal_at at : {signal_at::none, signal_at::play, signal_at::keep}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + ", " + nameOf(at));
      type("Hero\n");
      const int status = endInAChild(
          [this] { return std::make_unique<posix_console>(typed_[0], shown_[1], "xterm"); }, at,
          sig, kept[1]);
      char byte = 0;
      EXPECT_EQ(read(kept[0], &byte, 1), at == signal_at::play ? -1 : 1);
      if (at == signal_at::none) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
      }
    }
  }
  close(kept[0]);
  close(kept[1]);
}

// A signal that comes after a piped game's last answer was read, as the
// last of its transcript goes out, waits for the keep too: the game is
// kept, the transcript is whole, and the signal then ends the game.
TEST_F(posix_console_test, ASignalAsThePipedGamesLastOutputGoesOutWaitsForTheKeep) {
  int kept[2];
  ASSERT_EQ(pipe(kept), 0);
  fcntl(kept[0], F_SETFL, O_NONBLOCK);
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    type("Hero\n");
    const pid_t child = fork();
    if (child == 0) {
      {
        scripted_system_calls calls;
        posix_console con(typed_[0], shown_[1], "xterm", calls);
        std::string name;
        con.in() >> name;
        con.out() << "Farewell, " << name << "\n";
        bool armed = true;
        calls.before = [&armed, sig](scripted_system_calls::call what, int /*nth*/) {
          if (armed && what == scripted_system_calls::call::write) {
            armed = false;
            raise(sig);
          }
        };
        if (con.close()) {
          _exit(3);
        }
        if (write(kept[1], "k", 1) != 1) {
          _exit(4);
        }
      }
      _exit(0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    char byte = 0;
    EXPECT_EQ(read(kept[0], &byte, 1), 1) << "not kept";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_NE(shown().find("Farewell, Hero\n"), std::string::npos);
  }
  close(kept[0]);
  close(kept[1]);
}

namespace {

using call = scripted_system_calls::call;

// The console at a pseudo-terminal that is not the test's own: the system's
// calls go through a double, which puts the game in the terminal's
// foreground unless a test says otherwise.
class terminal_console_test : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &terminal_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(terminal_, &initial_), 0);
    flags_ = fcntl(terminal_, F_GETFL);
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    close(master_);
    close(terminal_);
  }

  void type(const std::string& keys) const {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // What the terminal has shown since the last call.
  std::string shown() const {
    std::string all;
    char buffer[4096];
    for (ssize_t got = 0; (got = read(master_, buffer, sizeof buffer)) > 0;) {
      all.append(buffer, static_cast<std::size_t>(got));
    }
    return all;
  }
  termios mode() const {
    termios now{};
    tcgetattr(terminal_, &now);
    return now;
  }
  // Waits until the terminal has passed on what was typed, a whole line of
  // so many bytes: the kernel does so a moment after the write.
  bool lineArrived(std::size_t size) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int waiting = 0;
    while (ioctl(terminal_, FIONREAD, &waiting) == 0 && static_cast<std::size_t>(waiting) < size) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // The terminal is as the test found it: its mode and its file flags.
  void expectGivenBack() const {
    EXPECT_TRUE(sameMode(mode(), initial_)) << std::hex << mode().c_lflag;
    EXPECT_EQ(fcntl(terminal_, F_GETFL), flags_);
  }

  int master_ = -1;
  int terminal_ = -1;
  termios initial_{};
  int flags_ = 0;
  scripted_system_calls calls_;
};

const std::string kPrompt = "Press any key to continue . . . ";
// A player's stage and pause in the game's screen, then the player's screen
// with the last screen on it.
const std::string kPausedAndLeft =
    "\x1b[?1049h\x1b[HSTAGE1\r\n" + kPrompt + "\r\n\x1b[?1049lSTAGE1\r\n" + kPrompt + "\r\n";

}  // namespace

// A player's pause: the alternate screen from the first write, key mode (with
// NOFLSH, as all along the screen) taken before the prompt goes out, so that
// a key pressed as it appears is not echoed, and only while the pause waits;
// key mode reads a byte at a time as an editor's does (VMIN 1, so that a
// shell that finds it left behind reads on), the game's own reads through a
// non-blocking description; the shell's description blocking all along; at
// the close the player's screen comes back with the last screen on it, and
// the terminal is as it was.
TEST_F(terminal_console_test, APlayersPauseTakesKeyModeAndGivesEverythingBack) {
  termios atTheWait{};
  termios atThePrompt{};
  int flagsAtTheWait = 0;
  int flagsOfTheRead = 0;
  calls_.before = [&](call what, int nth) {
    if (what == call::write && nth == 1) {
      atThePrompt = mode();
    }
    if (what == call::read && nth == 1) {
      flagsOfTheRead = fcntl(calls_.ioFd, F_GETFL);
    }
    if (what == call::ppoll && nth == 1) {
      atTheWait = mode();
      flagsAtTheWait = fcntl(terminal_, F_GETFL);
      type("x");
    }
  };
  {
    posix_console con(terminal_, terminal_, "xterm", calls_);
    con.out() << "STAGE1" << std::endl;
    con.pause();
    EXPECT_TRUE(con.playedByPlayer());
    EXPECT_EQ(con.close(), std::nullopt);
  }
  // The pause's one wait, and the moment that the terminal is given to pass
  // the leave sequence on.
  ASSERT_EQ(calls_.count(call::ppoll), 2) << "the pause did not wait, or waited twice";
  EXPECT_EQ(atTheWait.c_lflag & (ICANON | ECHO), 0U) << "no key mode at the pause";
  EXPECT_EQ(atThePrompt.c_lflag & (ICANON | ECHO), 0U) << "the prompt went out before key mode";
  EXPECT_NE(atTheWait.c_lflag & NOFLSH, 0U);
  EXPECT_EQ(atTheWait.c_cc[VMIN], 1) << "a shell that found key mode would read the end of input";
  EXPECT_EQ(atTheWait.c_cc[VTIME], 0);
  EXPECT_NE(flagsOfTheRead & O_NONBLOCK, 0)
      << "a read at the pause would wait outside the one wait";
  EXPECT_EQ(flagsAtTheWait, flags_) << "the shell's description was left non-blocking";
  EXPECT_EQ(shown(), kPausedAndLeft);
  expectGivenBack();
}

// The close gives the terminal back at once; the signals that would end the
// game wait through the keep that follows, and the console's end gives
// every signal's action and mask back.
TEST_F(terminal_console_test, CloseGivesBackTheTerminalAndTheEndTheSignals) {
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  {
    posix_console con(terminal_, terminal_, "xterm", calls_);
    con.out() << "Please input player's name: ";
    type("Hero\r");
    std::string name;
    EXPECT_TRUE(con.in() >> name);
    EXPECT_EQ(con.close(), std::nullopt);
    expectGivenBack();
    sigset_t mask;
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    EXPECT_EQ(sigismember(&mask, SIGINT), 1) << "a Ctrl-C during the keep would lose the game";
  }
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler) << "the game's handler outlived its console";
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  EXPECT_EQ(sigismember(&mask, SIGINT), 0) << "Ctrl-C still waits after the console's end";
  expectGivenBack();
}

// At a terminal too the ending signals are held through the keep alone,
// and no longer: once it is done they take their action.
TEST_F(terminal_console_test, TheKeepEndsTheHoldOfTheSignals) {
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  posix_console con(terminal_, terminal_, "xterm", calls_);
  type("Hero\r");
  std::string name;
  EXPECT_TRUE(con.in() >> name);
  EXPECT_EQ(con.close(), std::nullopt);
  bool heldInTheKeep = false;
  con.keepUnlessEnded([&heldInTheKeep] { heldInTheKeep = blockedNow(SIGINT); });
  EXPECT_TRUE(heldInTheKeep) << "a Ctrl-C during the keep would lose the game";
  EXPECT_FALSE(blockedNow(SIGINT)) << "a Ctrl-C after the keep would wait for the console's end";
  EXPECT_TRUE(actionIs(SIGINT, before));
  expectGivenBack();
}

// A game that is no more in the foreground, without a stop on the way
// (another program took the terminal), gives the terminal back at its next
// wait, before it reads again.
TEST_F(terminal_console_test, AGameThatLosesTheForegroundGivesTheTerminalBackAtOnce) {
  bool lost = false;
  bool givenBack = false;
  calls_.before = [&](call what, int nth) {
    if (what == call::ppoll && nth == 1) {
      calls_.foreground = scripted_system_calls::owner::other;
      lost = true;
      type("x");
    } else if (lost && what == call::read) {
      givenBack = sameMode(mode(), initial_);
      lost = false;
    }
  };
  {
    posix_console con(terminal_, terminal_, "xterm", calls_);
    con.out() << "STAGE1" << std::endl;
    con.pause();
    EXPECT_EQ(con.close(), std::nullopt);
  }
  EXPECT_TRUE(givenBack) << "the game touched the terminal in its own mode from the background";
  EXPECT_EQ(shown(), "\x1b[?1049h\x1b[HSTAGE1\r\n" + kPrompt + "\x1b[?1049l\r\n");
  expectGivenBack();
}

// The terminal taken from the game just after its wait, as the read of the
// pause's key begins: the game's own reads are made with SIGTTIN blocked, so
// that the kernel refuses such a read (EIO) rather than stopping the game
// with its key mode and its screen held. The refusal is no failure: the
// game gives the terminal back and asks the kernel to stop it (a read of
// nothing), where no stop comes it is no player.
TEST_F(terminal_console_test, AReadRefusedInTheBackgroundIsNoFailureAndGivesTheTerminalBack) {
  int refused = 0;  // The read that the kernel refuses.
  bool stopsHeld = false;
  calls_.before = [&](call what, int nth) {
    if (what == call::ppoll && nth == 1) {
      type("x");
      refused = calls_.count(call::read) + 1;
      calls_.failAt(call::read, refused, EIO);
    } else if (what == call::read && nth == refused) {
      calls_.foreground = scripted_system_calls::owner::other;
      sigset_t now;
      sigprocmask(SIG_BLOCK, nullptr, &now);
      stopsHeld = sigismember(&now, SIGTTIN) == 1;
    }
  };
  {
    posix_console con(terminal_, terminal_, "xterm", calls_);
    con.out() << "STAGE1" << std::endl;
    con.pause();
    EXPECT_EQ(con.close(), std::nullopt);
  }
  EXPECT_TRUE(stopsHeld) << "the kernel could stop the game inside its read";
  EXPECT_EQ(shown(), "\x1b[?1049h\x1b[HSTAGE1\r\n" + kPrompt + "\x1b[?1049l\r\n");
  expectGivenBack();
}

// Every read and write is non-blocking, and the file description that the
// shell shares is never made so: the game reads and writes through a
// description of its own, opened anew by the terminal's name. Where the
// terminal cannot be opened again, the shell's description is made
// non-blocking for the length of each call only, so that while the game
// waits it is as the shell left it; and so where the name opens another
// terminal, or one whose device cannot be told, which is closed again.
TEST_F(terminal_console_test, ReadsAndWritesNeverWaitAndTheShellsDescriptionKeepsItsFlags) {
  int otherMaster = -1;
  int otherTerminal = -1;
  ASSERT_EQ(openpty(&otherMaster, &otherTerminal, nullptr, nullptr, nullptr), 0);
  fcntl(otherMaster, F_SETFL, O_NONBLOCK);
  enum class opening { own, refused, anothers, untold };
  for (const opening how : {opening::own, opening::refused, opening::anothers, opening::untold}) {
    SCOPED_TRACE(how == opening::own        ? "a description of the game's own"
                 : how == opening::refused  ? "the terminal cannot be opened again"
                 : how == opening::anothers ? "the name opens another terminal"
                                            : "the device of the one opened cannot be told");
    const bool reopened = how == opening::own;
    scripted_system_calls calls;
    if (how == opening::refused) {
      calls.failAt(call::openByName, 1, EACCES);
    } else if (how == opening::anothers) {
      calls.namesAnother = otherTerminal;
    } else if (how == opening::untold) {
      // The second look at a device once the terminal is opened again: the
      // one opened.
      scripted_system_calls probe;
      { posix_console seen(terminal_, terminal_, "dumb", probe); }
      const std::vector<call> made = probe.calls();
      const auto opened = std::find(made.begin(), made.end(), call::openByName);
      ASSERT_NE(opened, made.end());
      calls.failAt(call::fstat, static_cast<int>(std::count(made.begin(), opened, call::fstat)) + 2,
                   EIO);
    }
    int nonBlockingCalls = 0;
    int callsOnTheShells = 0;
    int blockingWaits = 0;
    calls.before = [&](call what, int /*nth*/) {
      const bool shellsNonBlocking = (fcntl(terminal_, F_GETFL) & O_NONBLOCK) != 0;
      if (what == call::read || what == call::write) {
        nonBlockingCalls += (fcntl(calls.ioFd, F_GETFL) & O_NONBLOCK) != 0 ? 1 : 0;
        callsOnTheShells += calls.ioFd == terminal_ ? 1 : 0;
      } else if (what == call::ppoll) {
        blockingWaits += shellsNonBlocking ? 0 : 1;
        type("Hero\r");
      }
      if (reopened) {
        EXPECT_FALSE(shellsNonBlocking) << "the shell's description was made non-blocking";
      }
    };
    {
      posix_console con(terminal_, terminal_, "dumb", calls);
      con.out() << "Please input player's name: ";
      std::string name;
      EXPECT_TRUE(con.in() >> name);
      EXPECT_EQ(name, "Hero");
      con.close();
      EXPECT_EQ(calls.count(call::close), how == opening::refused ? 0 : 1)
          << "the game's own description outlived the close";
    }
    EXPECT_EQ(nonBlockingCalls, calls.count(call::read) + calls.count(call::write));
    EXPECT_EQ(callsOnTheShells, reopened ? 0 : calls.count(call::read) + calls.count(call::write));
    EXPECT_EQ(blockingWaits, calls.count(call::ppoll));
    EXPECT_GE(calls.count(call::ppoll), 1);
    EXPECT_EQ(calls.count(call::close), how == opening::refused ? 0 : 1)
        << "a description opened was kept";
    char written = 0;
    EXPECT_LT(read(otherMaster, &written, 1), 0) << "the other terminal was written to";
    expectGivenBack();
  }
  close(otherMaster);
  close(otherTerminal);
}

// In key mode a read of nothing is no key yet (or one that another reader
// took first): the pause waits on, whatever errno says from before. In line
// mode a read of nothing is the end of input, and no failure either.
TEST_F(terminal_console_test, AReadOfNothingIsNoKeyAtAPauseAndTheEndOfALine) {
  calls_.before = [&](call what, int nth) {
    if (what == call::ppoll && nth == 1) {
      type("x");
    }
  };
  calls_.scriptAt(call::read, 1, 0, EMFILE);  // The pause's first read.
  calls_.scriptAt(call::read, 3, 0, EMFILE);  // The question's.
  posix_console con(terminal_, terminal_, "dumb", calls_);
  con.pause();
  EXPECT_EQ(calls_.count(call::ppoll), 1) << "the pause ended at a read of nothing";
  std::string name;
  EXPECT_FALSE(con.in() >> name);
  EXPECT_EQ(con.close(), std::nullopt) << "a read of nothing was taken for a failure";
  EXPECT_EQ(calls_.count(call::read), 3);
  EXPECT_EQ(shown(), kPrompt + "\r\n");
}

// Input that is always there (a long paste) never makes the game wait, yet
// a signal that came meanwhile is taken at once: here a resize, which has
// the screen drawn again before the next question.
TEST_F(terminal_console_test, ASignalIsTakenWhenInputIsAlwaysThere) {
  type("Hero\r1\r");
  calls_.before = [&](call what, int nth) {
    if (what == call::read && nth == 1) {
      raise(SIGWINCH);  // Blocked, as the watch keeps it: it waits.
    }
  };
  posix_console con(terminal_, terminal_, "xterm", calls_);
  con.out() << "Please input player's name: ";
  std::string name;
  EXPECT_TRUE(con.in() >> name);
  EXPECT_EQ(calls_.count(call::ppoll), 1) << "the resize was not let in";
  con.out() << "Please choose a job";
  int job = 0;
  EXPECT_TRUE(con.in() >> job);
  EXPECT_EQ(con.close(), std::nullopt);
  const std::string all = shown();
  EXPECT_NE(all.find("\x1b[H\x1b[2JPlease input player's name: "), std::string::npos)
      << "the screen was not drawn again: " << all;
}

// A player whose own mode reads without lines, where a read of nothing is
// no end of input: the question waits for the answer, and a hang-up still
// ends the game. Elsewhere (a line mode) a read of nothing ends it at once.
TEST_F(terminal_console_test, APlayersModeWithoutLinesWaitsForTheAnswer) {
  termios raw = initial_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ASSERT_EQ(tcsetattr(terminal_, TCSANOW, &raw), 0);
  initial_ = raw;
  calls_.before = [&](call what, int nth) {
    if (what == call::ppoll && nth == 1) {
      type("Hero\n");
    }
  };
  // Nothing is left to write at the close, which the hung-up terminal
  // would refuse.
  posix_console con(terminal_, terminal_, "dumb", calls_);
  con.out() << "Please input player's name:\n";
  std::string name;
  EXPECT_TRUE(con.in() >> name);
  EXPECT_EQ(name, "Hero");
  calls_.hungUp = true;
  calls_.before = [&](call what, int nth) {
    if (what == call::ppoll && nth > 5 && master_ >= 0) {
      close(master_);  // A game that waits on ends, once its terminal is gone for good.
      master_ = -1;
    }
  };
  int job = 0;
  EXPECT_FALSE(con.in() >> job);
  EXPECT_EQ(calls_.count(call::ppoll), 2);
  EXPECT_EQ(con.close(), std::nullopt) << "the hang-up was taken for a failure";
}

// A write that finds no room waits for it in the one wait, every time (a
// write that takes nothing is no failure either), and a write that takes a
// few bytes at a time still delivers all of them.
TEST_F(terminal_console_test, EveryWriteThatFindsNoRoomWaitsForIt) {
  calls_.failAt(call::write, 1, EAGAIN);
  calls_.failAt(call::write, 2, EWOULDBLOCK);
  calls_.failAt(call::write, 4, EAGAIN);
  calls_.scriptAt(call::write, 6, 0);
  calls_.writeLimit = 5;
  int waitsForRoom = 0;
  calls_.before = [&](call what, int /*nth*/) { waitsForRoom += what == call::ppoll ? 1 : 0; };
  {
    posix_console con(terminal_, terminal_, "dumb", calls_);
    con.out() << "Please choose a job: 1 Swordsman, 2 Archer, 3 Mage" << std::endl;
    EXPECT_EQ(con.close(), std::nullopt);
  }
  EXPECT_EQ(waitsForRoom, 4) << "a write without room spun instead of waiting";
  EXPECT_EQ(shown(), "Please choose a job: 1 Swordsman, 2 Archer, 3 Mage\r\n");
  expectGivenBack();
}

// An interrupted call is made again, wherever the interruption comes: the
// game plays exactly as without it.
TEST_F(terminal_console_test, InterruptedCallsAreMadeAgain) {
  const call kCalls[] = {call::read,      call::write,     call::ppoll,
                         call::tcgetattr, call::tcsetattr, call::tcgetpgrp};
  for (const call interrupted : kCalls) {
    SCOPED_TRACE(static_cast<int>(interrupted));
    scripted_system_calls calls;
    for (int nth = 1; nth <= 3; ++nth) {
      calls.failAt(interrupted, nth, EINTR);
    }
    calls.before = [&](call what, int nth) {
      if (what == call::ppoll && nth == 1) {
        type("x");
      }
    };
    {
      posix_console con(terminal_, terminal_, "xterm", calls);
      con.out() << "STAGE1" << std::endl;
      con.pause();
      EXPECT_EQ(con.close(), std::nullopt);
    }
    EXPECT_EQ(shown(), kPausedAndLeft);
    expectGivenBack();
  }
}

// A wait that fails in the middle of a key (here, for the rest of a
// character of three bytes) ends the pause, and nothing more is read.
TEST_F(terminal_console_test, AFailureInTheMiddleOfAKeyEndsThePause) {
  calls_.before = [&](call what, int nth) {
    if (what == call::ppoll && nth == 1) {
      type("\xe2");
    }
  };
  calls_.failAt(call::ppoll, 2, ENOMEM);
  posix_console con(terminal_, terminal_, "dumb", calls_);
  con.pause();
  EXPECT_EQ(calls_.count(call::read), 3) << "the game read on after the failure";
  const std::optional<io_failure> failure = con.close();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(describe(*failure), "read error: Cannot allocate memory");
  expectGivenBack();
}

// A call that fails for good is told for what it is, and stops the game.
TEST_F(terminal_console_test, FailuresAreToldForWhatTheyAre) {
  const struct {
    call what;
    int error;
    const char* told;
  } kCases[] = {
      {call::read, EIO, "read error: Input/output error"},
      {call::write, ENOSPC, "write error: No space left on device"},
      {call::ppoll, ENOMEM, "read error: Cannot allocate memory"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.told);
    scripted_system_calls calls;
    calls.failAt(c.what, 1, c.error);
    posix_console con(terminal_, terminal_, "dumb", calls);
    con.out() << "Please input player's name: ";
    std::string name;
    EXPECT_FALSE(con.in() >> name);
    const std::optional<io_failure> failure = con.close();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(describe(*failure), c.told);
    shown();
  }
  expectGivenBack();
}

// A terminal that refuses key mode, its mode unread or unchanged: the pause
// waits for nothing, as it does for anyone but a player, and never reads a
// line (echoed) in its place; the terminal is left as it was.
TEST_F(terminal_console_test, APauseWhoseTerminalRefusesKeyModeWaitsForNothing) {
  for (const call refused : {call::tcgetattr, call::tcsetattr}) {
    SCOPED_TRACE(refused == call::tcgetattr ? "the mode cannot be read" : "nor set");
    scripted_system_calls calls;
    calls.before = [&](call what, int nth) {
      if (what == call::ppoll && nth == 1) {
        type("x\r");
      }
    };
    {
      posix_console con(terminal_, terminal_, "dumb", calls);
      // The reads of the mode so far asked whether input and output are a
      // terminal; the pause's is the next.
      calls.failNext(refused, EIO);
      con.pause();
      EXPECT_EQ(con.close(), std::nullopt);
    }
    EXPECT_EQ(calls.count(call::ppoll), 0) << "the pause waited without key mode";
    EXPECT_EQ(shown(), kPrompt + "\r\n");
    expectGivenBack();
  }
}

// Where tcgetpgrp fails (a terminal that is not the game's own), or input
// and output are two terminals, nobody is a player: a plain transcript, no
// mode taken, and a pause that waits for nothing.
TEST_F(terminal_console_test, NoPlayerWhereTheForegroundIsUnknownOrOnAnotherTerminal) {
  int otherMaster = -1;
  int otherTerminal = -1;
  ASSERT_EQ(openpty(&otherMaster, &otherTerminal, nullptr, nullptr, nullptr), 0);
  for (const bool twoTerminals : {false, true}) {
    SCOPED_TRACE(twoTerminals ? "two terminals" : "tcgetpgrp fails");
    scripted_system_calls calls;
    if (!twoTerminals) {
      for (int nth = 1; nth <= 8; ++nth) {
        calls.failAt(call::tcgetpgrp, nth, ENOTTY);
      }
    }
    {
      posix_console con(twoTerminals ? otherTerminal : terminal_, terminal_, "xterm", calls);
      con.out() << "STAGE1" << std::endl;
      con.clear();
      con.pause();
      EXPECT_EQ(con.close(), std::nullopt);
      EXPECT_FALSE(con.playedByPlayer());
    }
    EXPECT_EQ(shown(), "STAGE1\r\n\r\n" + kPrompt + "\r\n");
    EXPECT_EQ(calls.count(call::tcsetattr), 0);
    EXPECT_EQ(calls.count(call::ppoll), 0) << "a pause waited for no player";
    expectGivenBack();
  }
  close(otherMaster);
  close(otherTerminal);
}

// In the background of a terminal whose kernel stops no job (here: not the
// game's controlling terminal), the read that would have stopped the game
// goes on: no stop can come, and the game is no player for good.
TEST_F(terminal_console_test, NoStopThatCanComeMakesNoPlayer) {
  calls_.foreground = scripted_system_calls::owner::other;
  initial_.c_lflag &= ~static_cast<tcflag_t>(ECHO);  // The answer shows no echo.
  ASSERT_EQ(tcsetattr(terminal_, TCSANOW, &initial_), 0);
  type("Hero\r");
  {
    posix_console con(terminal_, terminal_, "xterm", calls_);
    con.out() << "Please input player's name: ";
    std::string name;
    EXPECT_TRUE(con.in() >> name);
    EXPECT_EQ(name, "Hero");
    con.pause();
    EXPECT_EQ(con.close(), std::nullopt);
    EXPECT_FALSE(con.playedByPlayer());
  }
  EXPECT_EQ(shown(), "Please input player's name: " + kPrompt + "\r\n");
  EXPECT_EQ(calls_.count(call::tcsetattr), 0);
  expectGivenBack();
}

// The shell's prompt starts on a line of its own after the end of input, and
// only then: a game that ends otherwise adds nothing of its own.
TEST_F(terminal_console_test, TheLineIsEndedOnlyAtTheEndOfInput) {
  for (const bool inputEnds : {false, true}) {
    SCOPED_TRACE(inputEnds ? "at the end of input" : "at a failure of memory");
    {
      posix_console con(terminal_, terminal_, "dumb", calls_);
      con.out() << "Please input player's name: ";
      if (inputEnds) {
        type("\x04");
        std::string name;
        EXPECT_FALSE(con.in() >> name);
      }
      EXPECT_EQ(con.close(), std::nullopt);
    }
    EXPECT_EQ(shown(),
              inputEnds ? "Please input player's name: \r\n" : "Please input player's name: ");
  }
}

namespace {

const std::string kEnterScreen = "\x1b[?1049h\x1b[H";
const std::string kLeaveScreen = "\x1b[?1049l";

// What a game played as a job of its own showed: at its stop, if one came,
// and at its end.
struct job_seen {
  bool stopped = false;
  std::string shownAtStop;
  termios modeAtStop{};
  int status = -1;  // As waitpid tells it.
};

// Plays game in a child in a process group of its own, a job that the
// kernel stops as the shell's: the test looks at the terminal while the
// game is stopped, then continues it, as fg does. game returns the child's
// exit status.
class job_console_test : public terminal_console_test {
 protected:
  job_seen playAsAJob(const std::function<int()>& game) {
    job_seen seen;
    const pid_t child = fork();
    if (child < 0) {
      ADD_FAILURE() << "no fork";
      return seen;
    }
    if (child == 0) {
      setpgid(0, 0);
      _exit(game());
    }
    int status = 0;
    while (waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status)) {
      seen.stopped = true;
      seen.shownAtStop += shown();
      seen.modeAtStop = mode();
      kill(child, SIGCONT);
    }
    seen.status = status;
    return seen;
  }
  // A pause whose drawing finds no room after the screen's entry, and sig
  // in the wait for room; the key for the pause once it is drawn again.
  int pauseWithASignalInTheWaitForRoom(int sig) const {
    scripted_system_calls calls;
    calls.writeLimit = kEnterScreen.size();  // The first write takes the screen's entry only,
    calls.failAt(call::write, 2, EAGAIN);    // and the next finds no room.
    calls.before = [&](call what, int nth) {
      if (what == call::write && nth == 2) {
        calls.writeLimit = static_cast<std::size_t>(-1);
      }
      if (what == call::ppoll && nth == 1) {
        raise(sig);
        // The terminal holds its output: ppoll takes a waiting signal only
        // where it has to wait.
        tcflow(terminal_, TCOOFF);
      }
    };
    calls.after = [&](call what, int nth) {
      if (what == call::ppoll && nth == 1) {
        tcflow(terminal_, TCOON);
      }
      if (what == call::read && nth == 1) {
        type("x");  // The key for the pause drawn again.
      }
    };
    posix_console con(terminal_, terminal_, "xterm", calls);
    con.out() << "STAGE1" << std::endl;
    con.pause();
    return con.close() == std::nullopt ? 0 : 1;
  }
};

}  // namespace

// A stop while a write waits for room, output held up by Ctrl-S or a slow
// terminal: the screen is left at once, the rest of that drawing never
// lands on the player's screen, and once the game is continued in the
// foreground its screen is drawn again whole. A continue sent from outside,
// with no stop before it, changes nothing: the write waits on for room, and
// nothing is left or drawn again.
TEST_F(job_console_test, AStopWhileAWriteWaitsForRoomDrawsTheRestOnlyOnTheGamesScreen) {
  // The entry, the leave at once, then the whole screen again in the game's
  // screen, up to the close.
  const std::string drawnAgain = kEnterScreen + kLeaveScreen + kEnterScreen +
                                 "\x1b[H\x1b[2JSTAGE1\r\n" + kPrompt + "\r\n" + kLeaveScreen +
                                 "STAGE1\r\n" + kPrompt + "\r\n";
  const std::string drawnOnce = kEnterScreen + "STAGE1\r\n" + kPrompt + "\r\n" + kLeaveScreen +
                                "STAGE1\r\n" + kPrompt + "\r\n";
  for (const int sig : {SIGTSTP, SIGCONT}) {
    SCOPED_TRACE(strsignal(sig));
    const job_seen seen = playAsAJob([&] { return pauseWithASignalInTheWaitForRoom(sig); });
    ASSERT_TRUE(WIFEXITED(seen.status) && WEXITSTATUS(seen.status) == 0) << seen.status;
    EXPECT_EQ(seen.stopped, sig == SIGTSTP);
    if (seen.stopped) {
      EXPECT_EQ(seen.shownAtStop, kEnterScreen + kLeaveScreen);
      EXPECT_TRUE(sameMode(seen.modeAtStop, initial_)) << "stopped in the game's mode";
    }
    EXPECT_EQ(seen.shownAtStop + shown(), sig == SIGTSTP ? drawnAgain : drawnOnce);
    expectGivenBack();
  }
}

// A stop (or a continue) between the bytes of a key, and the rest of the
// key right after the continue: the wait for the rest starts again in full,
// however long the stop lasted, and the key counts once.
TEST_F(job_console_test, TheWaitForTheRestOfAKeyStartsAgainAfterAStop) {
  for (const int sig : {SIGTSTP, SIGCONT}) {
    SCOPED_TRACE(strsignal(sig));
    const job_seen seen = playAsAJob([&] {
      scripted_system_calls calls;
      bool continued = false;
      calls.before = [&](call what, int nth) {
        if (what == call::ppoll && nth == 1) {
          type("\x1b");  // An arrow key's first byte, at the pause's wait.
        }
        if (what == call::ppoll && nth == 2) {  // The wait for the rest.
          raise(sig);
          // Longer than any key's bytes are apart: the stop lasts a while.
          std::this_thread::sleep_for(std::chrono::milliseconds(60));
          continued = true;
        }
      };
      calls.after = [&](call what, int /*nth*/) {
        if (continued && what == call::read) {
          type("[A");  // Just after the game has looked again.
          continued = false;
        }
      };
      posix_console con(terminal_, terminal_, "dumb", calls);
      con.pause();
      type("0\r");
      std::string command;
      con.in() >> command;
      if (command != "0") {
        return 2;  // "[A0": the rest of the key was left for the next question.
      }
      return con.close() == std::nullopt ? 0 : 1;
    });
    EXPECT_EQ(seen.stopped, sig == SIGTSTP);
    ASSERT_TRUE(WIFEXITED(seen.status)) << seen.status;
    EXPECT_NE(WEXITSTATUS(seen.status), 2) << "the key ended at its first byte";
    EXPECT_EQ(WEXITSTATUS(seen.status), 0);
    shown();
    expectGivenBack();
  }
}

namespace {

// A terminal of that many rows and columns (0 by 0: one that does not tell).
void sizeTerminal(int master, unsigned short rows, unsigned short columns) {
  const winsize size{rows, columns, 0, 0};
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
}

const std::string kClear = "\x1b[H\x1b[2J";

}  // namespace

// The alternate screen keeps no scroll-back, so the game draws there only
// where its tallest screen fits: 80 columns and 32 rows, or a terminal that
// does not tell its size. Anywhere smaller it draws on the player's own
// screen, a clear still erasing it and homing the cursor, and leaves the
// last screen where it is at the close; the mode comes back bit for bit
// either way.
TEST_F(terminal_console_test, OnlyATerminalThatHoldsAWholeTurnGetsTheAlternateScreen) {
  const std::string kFirst = "STAGE1\r\n" + kPrompt + "\r\n";
  const std::string kLast = "#####\r\n" + kPrompt + "\r\n";
  const std::string kOnTheGamesScreen =
      kEnterScreen + kFirst + kClear + kLast + kLeaveScreen + kLast;
  const std::string kOnThePlayersScreen = kFirst + kClear + kLast;
  const struct {
    unsigned short rows;
    unsigned short columns;
    bool alternate;
  } kCases[] = {
      {24, 80, false}, {31, 80, false}, {32, 80, true}, {32, 79, false},
      {50, 200, true}, {13, 71, false}, {0, 0, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.columns) + " columns");
    sizeTerminal(master_, c.rows, c.columns);
    scripted_system_calls calls;
    calls.before = [&](call what, int nth) {
      if (what == call::ppoll && nth <= 2) {
        type("x");  // A key at each pause's wait.
      }
    };
    {
      posix_console con(terminal_, terminal_, "xterm", calls);
      con.out() << "STAGE1" << std::endl;
      con.pause();
      con.clear();
      con.out() << "#####" << std::endl;
      con.pause();
      EXPECT_TRUE(con.playedByPlayer());
      EXPECT_EQ(con.close(), std::nullopt);
    }
    EXPECT_EQ(shown(), c.alternate ? kOnTheGamesScreen : kOnThePlayersScreen);
    expectGivenBack();
  }
}

// A terminal too small even for a question's screen (71 columns and 13
// rows) is told so in one plain line on the game's standard error, once,
// before anything is drawn, and the game goes on; a player at any TERM is
// told, anyone else is not.
TEST_F(terminal_console_test, ATerminalTooSmallForAQuestionIsToldOnceBeforeAnythingIsDrawn) {
  const std::string kNeeds =
      "; the game needs 71 columns and 13 rows, and 80 by 32 for a whole turn\n";
  const struct {
    unsigned short rows;
    unsigned short columns;
    const char* term;
    bool player;
    std::string told;
  } kCases[] = {
      {10, 60, "xterm", true, "arena: this terminal has 60 columns and 10 rows" + kNeeds},
      {13, 70, "xterm", true, "arena: this terminal has 70 columns and 13 rows" + kNeeds},
      {12, 71, "dumb", true, "arena: this terminal has 71 columns and 12 rows" + kNeeds},
      {1, 1, "xterm", true, "arena: this terminal has 1 column and 1 row" + kNeeds},
      {13, 71, "xterm", true, ""},
      {24, 80, "xterm", true, ""},
      {0, 0, "xterm", true, ""},
      {10, 60, "xterm", false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.columns) + " columns, " +
                 c.term + (c.player ? "" : ", no player"));
    sizeTerminal(master_, c.rows, c.columns);
    int errors[2] = {-1, -1};
    ASSERT_EQ(pipe(errors), 0);
    fcntl(errors[0], F_SETFL, O_NONBLOCK);
    const auto told = [&] {
      std::string all;
      char buffer[512];
      for (ssize_t got = 0; (got = read(errors[0], buffer, sizeof buffer)) > 0;) {
        all.append(buffer, static_cast<std::size_t>(got));
      }
      return all;
    };
    scripted_system_calls calls;
    if (!c.player) {
      calls.foreground = scripted_system_calls::owner::other;
    }
    std::string toldFirst;
    std::string shownFirst;
    calls.after = [&](call what, int nth) {
      if (what == call::write && nth == 1) {
        toldFirst = told();
        shownFirst = shown();
      }
    };
    calls.before = [&](call what, int nth) {
      if (what == call::ppoll && nth <= 2) {
        type(nth == 1 ? "Hero\r"
                      : "x");  // The answer at the question's wait, a key at the pause's.
      }
    };
    std::string shownAll;
    {
      posix_console con(terminal_, terminal_, c.term, calls, errors[1]);
      con.out() << "Please input player's name: ";
      std::string name;
      EXPECT_TRUE(con.in() >> name);
      EXPECT_EQ(name, "Hero") << "the game did not go on";
      con.out() << "STAGE1" << std::endl;
      con.pause();
      EXPECT_EQ(con.close(), std::nullopt);
    }
    const std::string toldAll = toldFirst + told();
    EXPECT_EQ(toldAll, c.told);
    if (!c.told.empty()) {
      EXPECT_EQ(toldFirst, c.told) << "the game drew before it told the size";
      EXPECT_EQ(shownFirst, "");
    }
    shown();
    close(errors[0]);
    close(errors[1]);
    expectGivenBack();
  }
}

// Standard error on the game's own terminal, through the shell's
// description or another: the size is told there, and the shell's
// description is never made non-blocking for it, nor is the other left so.
TEST_F(terminal_console_test, TheSizeToldOnTheTerminalLeavesTheShellsDescriptionAsItWas) {
  sizeTerminal(master_, 10, 60);
  const int another = open(ptsname(master_), O_RDWR | O_NOCTTY);
  ASSERT_GE(another, 0);
  for (const bool shells : {true, false}) {
    SCOPED_TRACE(shells ? "the shell's description" : "another description of the terminal");
    const int errFd = shells ? terminal_ : another;
    const int errFlags = fcntl(errFd, F_GETFL);
    scripted_system_calls calls;
    int nonBlockingShells = 0;
    calls.before = [&](call what, int nth) {
      nonBlockingShells += (fcntl(terminal_, F_GETFL) & O_NONBLOCK) != 0 ? 1 : 0;
      if (what == call::ppoll && nth == 1) {
        type("x");
      }
    };
    {
      posix_console con(terminal_, terminal_, "xterm", calls, errFd);
      con.out() << "STAGE1" << std::endl;
      con.pause();
      EXPECT_EQ(con.close(), std::nullopt);
    }
    EXPECT_EQ(nonBlockingShells, 0) << "the shell's description was made non-blocking";
    EXPECT_EQ(fcntl(errFd, F_GETFL), errFlags);
    EXPECT_EQ(shown().rfind("arena: this terminal has 60 columns and 10 rows; the game needs 71 "
                            "columns and 13 rows, and 80 by 32 for a whole turn\r\n",
                            0),
              0U);
    expectGivenBack();
  }
  close(another);
}

// The size is asked at every wait: a terminal that grows to hold a whole
// turn enters the alternate screen, one that shrinks below it leaves it,
// and each time the screen is drawn again whole.
TEST_F(terminal_console_test, AResizeAcrossAWholeTurnEntersOrLeavesTheAlternateScreen) {
  sizeTerminal(master_, 24, 80);
  calls_.before = [&](call what, int nth) {
    if (what != call::ppoll) {
      return;
    }
    if (nth == 1) {
      sizeTerminal(master_, 32, 80);
      raise(SIGWINCH);  // Blocked, as the watch keeps it: the wait lets it in.
    } else if (nth == 2) {
      sizeTerminal(master_, 31, 80);
      raise(SIGWINCH);
    } else if (nth == 3) {
      type("x");
    }
  };
  {
    posix_console con(terminal_, terminal_, "xterm", calls_);
    con.out() << "STAGE1" << std::endl;
    con.pause();
    EXPECT_EQ(con.close(), std::nullopt);
  }
  const std::string kStage = "STAGE1\r\n" + kPrompt;
  EXPECT_EQ(shown(),
            kStage + kEnterScreen + kClear + kStage + kLeaveScreen + kClear + kStage + "\r\n");
}

// A resize that comes while a drawing waits for room (the terminal took
// none of it) is followed once that drawing is out, before the wait for
// the key: the terminal has shrunk below a whole turn, so the game's
// screen is left and the screen drawn again whole on the player's.
TEST_F(terminal_console_test, AResizeWhileADrawingWaitsForRoomIsFollowedOnceItIsOut) {
  sizeTerminal(master_, 40, 80);
  calls_.failAt(call::write, 1, EAGAIN);
  std::string atTheKeysRead;
  bool resized = false;
  calls_.before = [&](call what, int) {
    if (what == call::ppoll && calls_.count(call::write) > 0 && !resized) {  // The wait for room.
      resized = true;
      sizeTerminal(master_, 24, 80);
      raise(SIGWINCH);  // Blocked, as the watch keeps it: the wait lets it in.
      // cppcheck-suppress unreachableCode ; raise returns: the signal is blocked.
      type("x");
    } else if (what == call::read && resized && atTheKeysRead.empty()) {
      atTheKeysRead = shown();
    }
  };
  {
    posix_console con(terminal_, terminal_, "xterm", calls_);
    con.out() << "STAGE1" << std::endl;
    con.pause();
    EXPECT_EQ(con.close(), std::nullopt);
  }
  const std::string kStage = "STAGE1\r\n" + kPrompt;
  EXPECT_EQ(atTheKeysRead, kEnterScreen + kStage + kLeaveScreen + kClear + kStage);
  EXPECT_EQ(shown(), "\r\n");
  expectGivenBack();
}

// More typed ahead than the game's input holds when a pause begins: the
// pause takes no key, so none of it is taken for one, and what did not fit
// stays at the terminal, in order, for the questions after.
TEST_F(terminal_console_test, APauseWithMoreTypedAheadThanTheGameHoldsTakesNoKey) {
  const std::string first = "a " + std::string(2000, 'b') + "\n";
  const std::string second = std::string(2100, 'c') + "\n";  // 7 bytes more than there is room for.
  {
    posix_console con(terminal_, terminal_, "dumb", calls_);
    type(first);
    std::string word;
    ASSERT_TRUE(con.in() >> word);
    EXPECT_EQ(word, "a");
    type(second);
    ASSERT_TRUE(lineArrived(second.size())) << "the terminal never had the typed line";
    const int waitsBefore = calls_.count(call::ppoll);
    con.pause();
    EXPECT_EQ(calls_.count(call::ppoll), waitsBefore) << "the pause waited for a key";
    expectGivenBack();
    ASSERT_TRUE(con.in() >> word);
    EXPECT_EQ(word, std::string(2000, 'b'));
    ASSERT_TRUE(con.in() >> word);
    EXPECT_EQ(word, std::string(2100, 'c')) << "the pause took a typed byte";
    EXPECT_EQ(con.close(), std::nullopt);
  }
  expectGivenBack();
}

// A pause that begins in the background, brought to the foreground (fg) as
// the kernel lets its read on: what was typed ahead is still read into the
// game's input as the pause takes key mode, for the questions to come, and
// the pause waits for a key pressed for it.
TEST_F(terminal_console_test, APauseBegunInTheBackgroundKeepsWhatWasTypedAhead) {
  type("ab\n");
  ASSERT_TRUE(lineArrived(3)) << "the terminal never had the typed line";
  calls_.foreground = scripted_system_calls::owner::other;
  bool keyWaitedFor = false;
  calls_.before = [&](call what, int) {
    if (what == call::read && calls_.foreground == scripted_system_calls::owner::other) {
      calls_.foreground = scripted_system_calls::owner::game;  // fg
    } else if (what == call::ppoll && calls_.waitTimeout == nullptr && !keyWaitedFor) {
      keyWaitedFor = true;
      type("k");
    }
  };
  {
    posix_console con(terminal_, terminal_, "dumb", calls_);
    con.pause();
    EXPECT_TRUE(keyWaitedFor) << "the pause took a typed byte for its key";
    std::string word;
    ASSERT_TRUE(con.in() >> word);
    EXPECT_EQ(word, "ab");
    EXPECT_EQ(con.close(), std::nullopt);
  }
  expectGivenBack();
}

// A descriptor whose file status flags are 0 (read-only: O_RDONLY is 0) is
// made non-blocking for the game's read all the same, where the game has no
// description of its own, and its flags are given back; next to it, one
// with flags that the system cannot tell is left as it is.
TEST_F(terminal_console_test, ADescriptorWithFlagsOfZeroIsMadeNonBlockingForARead) {
  for (const int told : {0, -1}) {
    SCOPED_TRACE(told == 0 ? "flags of 0" : "flags unknown");
    scripted_system_calls calls;
    calls.failAt(call::openByName, 1, EACCES);  // No description of its own.
    calls.before = [&](call what, int nth) {
      if (what == call::getFlags) {
        calls.scriptAt(call::getFlags, nth, told, told < 0 ? EBADF : 0);
      }
    };
    type("Hero\n");
    {
      posix_console con(terminal_, terminal_, "dumb", calls);
      std::string name;
      ASSERT_TRUE(con.in() >> name);
      EXPECT_EQ(name, "Hero");
      EXPECT_EQ(con.close(), std::nullopt);
    }
    EXPECT_EQ(calls.count(call::setFlags) > 0, told == 0)
        << "the read was made on a blocking descriptor, outside the one wait";
    expectGivenBack();
  }
}

// A leave of the game's screen that goes out only in part (the terminal
// took a few of its bytes, and the next write fails): the alternate screen
// is still the game's until the whole sequence is out, so the give-back at
// the close leaves it, whole.
TEST_F(terminal_console_test, ALeaveCutShortIsMadeAgainWholeAtTheGiveBack) {
  sizeTerminal(master_, 40, 80);
  bool resized = false;
  int cutAt = 0;  // The write that takes only a few bytes of the leave.
  calls_.before = [&](call what, int nth) {
    if (what == call::ppoll && calls_.waitTimeout == nullptr && !resized) {  // The key's wait.
      resized = true;
      sizeTerminal(master_, 24, 80);
      raise(SIGWINCH);
    } else if (what == call::write && resized && cutAt == 0) {
      cutAt = nth;
      calls_.writeLimit = 3;
      calls_.failAt(call::write, nth + 1, EIO);
    } else if (what == call::write && cutAt != 0 && nth == cutAt + 1) {
      calls_.writeLimit = static_cast<std::size_t>(-1);
    }
  };
  std::string seen;
  {
    posix_console con(terminal_, terminal_, "xterm", calls_);
    con.out() << "STAGE1" << std::endl;
    con.pause();
    seen = shown();
    con.close();
  }
  seen += shown();
  const std::string drawn = kEnterScreen + "STAGE1\r\n" + kPrompt;
  EXPECT_EQ(seen, drawn + kLeaveScreen.substr(0, 3) + kLeaveScreen) << "the screen was left cut";
  expectGivenBack();
}

namespace {

// One pair of signals at a question or a pause, in a game of its own.
struct signal_pair {
  bool atAPause;
  int first;     // At the game's wait.
  int secondAt;  // Which wait after the first has the Ctrl-C.
};

// A job whose first wait has the first signal, and whose wait secondAt
// after it has a Ctrl-C, or the last wait, where the game would wait for
// good, at the latest. Whether it came on time is written to told.
class signal_pair_test : public job_console_test {
 protected:
  int gameEndedBy(const signal_pair& pair, int told) const {
    scripted_system_calls calls;
    int waits = 0;
    bool second = false;
    calls.before = [&](call what, int /*nth*/) {
      if (what != call::ppoll) {
        return;
      }
      const bool lastWait = calls.waitTimeout == nullptr && calls.waitMask != nullptr &&
                            sigismember(calls.waitMask, SIGINT) == 0;
      if (waits == 0) {
        raise(pair.first);
      } else if (!second && (waits == pair.secondAt || lastWait)) {
        second = true;
        if (waits == pair.secondAt && write(told, "!", 1) != 1) {
          _exit(4);
        }
        raise(SIGINT);
      }
      ++waits;
    };
    posix_console con(terminal_, terminal_, "xterm", calls);
    if (pair.atAPause) {
      con.out() << "STAGE1" << std::endl;
      con.pause();
    } else {
      con.out() << "Please input player's name: ";
      std::string name;
      con.in() >> name;
    }
    return 3;
  }

  // Plays the pair and checks that the game ended by the Ctrl-C with the
  // player's mode back exactly; false once the Ctrl-C came no more at its
  // wait (there are no more waits before the last).
  bool endsWithThePlayersMode(const signal_pair& pair, const termios& player) {
    int told[2];
    if (pipe(told) != 0) {
      ADD_FAILURE() << "no pipe";
      return false;
    }
    const job_seen seen = playAsAJob([&] { return gameEndedBy(pair, told[1]); });
    close(told[1]);
    char mark = 0;
    const bool onTime = read(told[0], &mark, 1) == 1;
    close(told[0]);
    EXPECT_TRUE(WIFSIGNALED(seen.status) && WTERMSIG(seen.status) == SIGINT)
        << "status " << seen.status;
    shown();
    EXPECT_TRUE(sameMode(mode(), player))
        << std::oct << "lflag 0" << mode().c_lflag << ", the player's 0" << player.c_lflag;
    EXPECT_EQ(fcntl(terminal_, F_GETFL), flags_);
    EXPECT_EQ(tcsetattr(terminal_, TCSANOW, &player), 0);
    return onTime;
  }
};

}  // namespace

// Any pair of signals at a question or a pause, the player's NOFLSH set or
// not: the first at the game's wait; the second, a Ctrl-C, at each wait that
// follows (the give-back's moment that the game's mode outlasts its screen,
// the stop's, the next wait), let in there or waiting, blocked, for the
// next one that lets it in. Whatever the game set, the terminal is given
// back exactly as the game found it, and the game ends by the Ctrl-C.
TEST_F(signal_pair_test, GivesBackThePlayersModeExactly) {
  for (const bool noflsh : {true, false}) {
    termios player = initial_;
    player.c_lflag =
        noflsh ? player.c_lflag | NOFLSH : player.c_lflag & ~static_cast<tcflag_t>(NOFLSH);
    ASSERT_EQ(tcsetattr(terminal_, TCSANOW, &player), 0);
    for (const bool atAPause : {false, true}) {
      for (const int first : {SIGINT, SIGTSTP, SIGCONT, SIGWINCH}) {
        for (int secondAt = 1;; ++secondAt) {
          SCOPED_TRACE(std::string(noflsh ? "NOFLSH" : "no NOFLSH") +
                       (atAPause ? ", at a pause, " : ", at a question, ") + strsignal(first) +
                       ", then Ctrl-C at the wait " + std::to_string(secondAt) + " after");
          if (!endsWithThePlayersMode({atAPause, first, secondAt}, player)) {
            break;
          }
        }
      }
    }
  }
  ASSERT_EQ(tcsetattr(terminal_, TCSANOW, &initial_), 0);
}
