#include "terminal/posix/undo_stack.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>

#include "scripted_system_calls.h"
#include "terminal/screen_controls.h"
#include "terminal_mode.h"

namespace {

using change = undo_stack::change;
using call = scripted_system_calls::call;

// A pseudo-terminal whose other end the test reads, only when it asks: a
// terminal that is slow to show what it gets.
class undo_stack_test : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &terminal_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(terminal_, &player_), 0);
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    close(master_);
    close(terminal_);
  }

  // What the terminal has passed on to its reader, once it ends with last:
  // the terminal passes output on in its own time. At once when last is
  // empty.
  std::string shown(std::string_view last = {}) const {
    std::string all;
    char buffer[4096];
    pollfd ready{master_, POLLIN, 0};
    do {
      for (ssize_t got = 0; (got = read(master_, buffer, sizeof buffer)) > 0;) {
        all.append(buffer, static_cast<std::size_t>(got));
      }
    } while (!all.ends_with(last) && poll(&ready, 1, 5000) == 1);
    return all;
  }
  // Whether the terminal's mode is the player's, byte for byte.
  bool playersMode() const {
    termios now{};
    tcgetattr(terminal_, &now);
    return sameMode(now, player_);
  }
  termios mode() const {
    termios now{};
    tcgetattr(terminal_, &now);
    return now;
  }
  // The player's mode, then the game's: no echo, and NOFLSH.
  void takeMode(undo_stack& undo) const {
    ASSERT_TRUE(undo.push({change::mode, terminal_, player_, 0, player_}));
    ASSERT_TRUE(undo.setMode(gamesMode()));
  }
  termios gamesMode() const {
    termios game = player_;
    game.c_lflag = (game.c_lflag & ~static_cast<tcflag_t>(ECHO)) | NOFLSH;
    return game;
  }
  // Writes the game's drawing until the terminal takes no more for a
  // moment; how much it took.
  std::size_t fill() const {
    const int flags = fcntl(terminal_, F_GETFL);
    fcntl(terminal_, F_SETFL, flags | O_NONBLOCK);
    const std::string drawing(1024, 'x');
    std::size_t drawn = 0;
    pollfd room{terminal_, POLLOUT, 0};
    do {
      for (ssize_t put = 0; (put = write(terminal_, drawing.data(), drawing.size())) > 0;) {
        drawn += static_cast<std::size_t>(put);
      }
    } while (poll(&room, 1, 50) == 1);
    fcntl(terminal_, F_SETFL, flags);
    return drawn;
  }
  void enterScreen(undo_stack& undo) const {
    ASSERT_TRUE(undo.push({change::screen, terminal_, {}, 0}));
    ASSERT_EQ(write(terminal_, kEnterScreen.data(), kEnterScreen.size()),
              static_cast<ssize_t>(kEnterScreen.size()));
  }

  int master_ = -1;
  int terminal_ = -1;
  termios player_{};
  scripted_system_calls calls_;
};

}  // namespace

// Every change comes back, the latest first: the flags, the screen left
// while the game's mode (and its NOFLSH) still holds, then the player's
// mode, exactly as it was.
TEST_F(undo_stack_test, RollsBackEveryChangeTheLatestFirst) {
  undo_stack undo(calls_);
  const int flags = fcntl(terminal_, F_GETFL);
  takeMode(undo);
  enterScreen(undo);
  ASSERT_TRUE(undo.push({change::flags, terminal_, {}, flags}));
  fcntl(terminal_, F_SETFL, flags | O_NONBLOCK);
  EXPECT_EQ(undo.latest()->what, change::flags);
  EXPECT_NE(undo.find(change::screen), nullptr);
  termios whenLeft{};
  calls_.before = [&](call what, int /*nth*/) {
    if (what == call::write) {
      whenLeft = mode();
    }
  };
  undo.rollBack();
  EXPECT_EQ(undo.latest(), nullptr);
  EXPECT_EQ(undo.find(change::mode), nullptr);
  EXPECT_NE(whenLeft.c_lflag & NOFLSH, 0U) << "the screen was left without NOFLSH";
  EXPECT_TRUE(playersMode());
  EXPECT_EQ(fcntl(terminal_, F_GETFL), flags);
  EXPECT_EQ(shown(kLeaveScreen), std::string(kEnterScreen) + std::string(kLeaveScreen));
  undo.rollBack();
  EXPECT_EQ(shown(), "") << "a change was undone twice";
}

// The player's mode comes back only over the game's own. A mode that
// someone else has put there since (a shell's line editor, while the game
// was stopped, or once the game's shell had gone) is the shell's: it is left
// as it is, and the step is dropped all the same. A mode that cannot be read
// gets the player's back.
TEST_F(undo_stack_test, GivesThePlayersModeBackOnlyOverTheGamesOwn) {
  termios editor = player_;  // As bash's line editor reads a line.
  editor.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  editor.c_cc[VMIN] = 1;
  editor.c_cc[VTIME] = 0;
  struct mode_case {
    const char* label;
    const termios* putThere;  // By someone else, once the game has set its own; or none.
    bool unreadable;          // The give-back cannot read the terminal's mode.
    bool latestOnly;          // Undone as the latest step, not by a whole roll-back.
    const termios* left;      // What the terminal is left in; none: the player's.
  };
  const termios player = player_;
  const termios game = gamesMode();
  // The player's stty from elsewhere while the game holds its mode: the
  // game's NOFLSH is still on, which the player never had.
  termios elsewhere = game;
  elsewhere.c_iflag ^= ICRNL;
  termios elsewhereWithoutNoflsh = elsewhere;
  elsewhereWithoutNoflsh.c_lflag &= ~static_cast<tcflag_t>(NOFLSH);
  for (const mode_case& c :
       {mode_case{"the game's, still there", nullptr, false, false, nullptr},
        mode_case{"the game's, undone alone", nullptr, false, true, nullptr},
        mode_case{"a line editor's", &editor, false, false, &editor},
        mode_case{"a line editor's, undone alone", &editor, false, true, &editor},
        mode_case{"the player's own again", &player, false, false, nullptr},
        mode_case{"the game's set again by another", &game, false, false, nullptr},
        mode_case{"a line editor's, unreadable", &editor, true, false, nullptr},
        mode_case{"another's, the game's NOFLSH on", &elsewhere, false, false,
                  &elsewhereWithoutNoflsh},
        mode_case{"another's, the game's NOFLSH on, undone alone", &elsewhere, false, true,
                  &elsewhereWithoutNoflsh}}) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(tcsetattr(terminal_, TCSANOW, &player_), 0);
    undo_stack undo(calls_);
    takeMode(undo);
    if (c.putThere != nullptr) {
      ASSERT_EQ(tcsetattr(terminal_, TCSANOW, c.putThere), 0);
    }
    if (c.unreadable) {
      calls_.failNext(call::tcgetattr, EIO);
    }
    if (c.latestOnly) {
      undo.undoLatest();
    } else {
      undo.rollBack();
    }
    EXPECT_EQ(undo.find(change::mode), nullptr) << "the step was kept";
    EXPECT_TRUE(sameMode(mode(), c.left != nullptr ? *c.left : player_))
        << std::hex << "lflag " << mode().c_lflag << " iflag " << mode().c_iflag;
  }
}

// The give-back of the player's mode is tried again when a signal cuts it
// short, and only then: any other failure is the last word, tried once.
TEST_F(undo_stack_test, AModeBackCutShortBySignalIsTriedAgainAndNoOtherFailure) {
  struct failure_case {
    int error;
    int tries;  // The calls of tcsetattr that the give-back makes.
    bool back;  // Whether the player's mode is back.
  };
  for (const failure_case& c : {failure_case{EINTR, 2, true}, failure_case{EIO, 1, false}}) {
    SCOPED_TRACE(c.error);
    ASSERT_EQ(tcsetattr(terminal_, TCSANOW, &player_), 0);
    scripted_system_calls calls;
    undo_stack undo(calls);
    takeMode(undo);
    const int before = calls.count(call::tcsetattr);
    calls.failNext(call::tcsetattr, c.error);
    undo.rollBack();
    EXPECT_EQ(calls.count(call::tcsetattr) - before, c.tries);
    EXPECT_EQ(playersMode(), c.back);
  }
}

// A give-back that comes while the game sets its mode (a signal that ends
// the game) finds the game's mode, old or new, and gives the player's back.
TEST_F(undo_stack_test, AGiveBackWhileTheGameSetsItsModeGivesThePlayersBack) {
  undo_stack undo(calls_);
  takeMode(undo);
  termios keys = gamesMode();
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  bool givenBack = false;
  calls_.before = [&](call what, int /*nth*/) {
    if (what == call::tcsetattr && !givenBack) {
      givenBack = true;
      undo.rollBack();
      EXPECT_TRUE(playersMode()) << std::hex << "lflag " << mode().c_lflag;
    }
  };
  undo.setMode(keys);
  EXPECT_TRUE(givenBack);
  EXPECT_EQ(undo.find(change::mode), nullptr);
}

// The stack is of fixed size: a change that finds no room is refused, so
// that it is never made without its undo.
TEST_F(undo_stack_test, AFullStackRefusesAChange) {
  undo_stack undo(calls_);
  for (std::size_t i = 0; i < undo_stack::kDepth; ++i) {
    EXPECT_TRUE(undo.push({change::flags, terminal_, {}, fcntl(terminal_, F_GETFL)}));
  }
  EXPECT_FALSE(undo.push({change::flags, terminal_, {}, 0}));
  undo.rollBack();
  EXPECT_EQ(undo.latest(), nullptr);
  EXPECT_TRUE(undo.push({change::flags, terminal_, {}, fcntl(terminal_, F_GETFL)}));
  undo.undoLatest();
}

// A terminal that takes nothing more (its reader slow, or its output
// suspended by Ctrl-S), or only part of the leave sequence: the game's
// drawing that it still holds is dropped so that the sequence fits, the
// output flows again (IXON off, which resumes suspended output), and CAN
// first ends any sequence cut short. The terminal's mode and the
// descriptor's flags are the player's after.
TEST_F(undo_stack_test, ALeaveThatFindsNoRoomDropsTheDrawingAndGoesOut) {
  termios flowControlled = player_;
  flowControlled.c_iflag |= IXON;
  ASSERT_EQ(tcsetattr(terminal_, TCSANOW, &flowControlled), 0);
  player_ = flowControlled;
  const int flags = fcntl(terminal_, F_GETFL);
  const struct {
    ssize_t taken;
    int error;
  } kCases[] = {
      {-1, EAGAIN},
      {0, EAGAIN},
      // A write that takes nothing has not failed, whatever errno says from
      // before (here, the interrupted wait): it is not made again.
      {0, EINTR},
      {3, EAGAIN},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("the terminal takes " + std::to_string(c.taken) + " of the leave, errno " +
                 std::to_string(c.error));
    scripted_system_calls calls;
    undo_stack undo(calls);
    enterScreen(undo);
    // More than the reading side holds (4096 bytes): the rest waits in the
    // terminal's own buffer, which a flush drops. Written until the
    // terminal takes no more, without waiting: how much its buffer holds
    // varies, and a blocking write of more would wait for good.
    const std::size_t drawn = fill();
    ASSERT_GT(drawn, std::size_t{4096});
    calls.scriptAt(call::write, 1, c.taken, c.error);
    termios atTheCancel{};
    int flagsAtTheCancel = 0;
    calls.before = [&](call what, int nth) {
      if (what == call::write && nth == 2) {
        atTheCancel = mode();
        flagsAtTheCancel = fcntl(terminal_, F_GETFL);
      }
    };
    undo.rollBack();
    const std::string after = shown(kCancelAndLeave);
    EXPECT_TRUE(after.ends_with(kCancelAndLeave)) << after.substr(after.size() - 20);
    EXPECT_LT(after.size(), drawn) << "the drawing was not dropped";
    EXPECT_EQ(atTheCancel.c_iflag & IXON, 0U) << "suspended output was not resumed";
    EXPECT_NE(flagsAtTheCancel & O_NONBLOCK, 0) << "the leave could wait for room";
    EXPECT_TRUE(playersMode());
    EXPECT_EQ(fcntl(terminal_, F_GETFL), flags);
  }
}

// Once the screen is left, the game's mode (and its NOFLSH) holds a moment
// more, so that a Ctrl-C cannot drop the leave sequence before the terminal
// has passed it on; a signal that someone else handles does not cut that
// moment short. A Ctrl-C in that moment drops nothing: the leave goes out
// once. Without a screen to leave there is nothing to wait for.
TEST_F(undo_stack_test, TheGamesModeOutlastsItsScreenForAMoment) {
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &interrupt, &before);
  struct moment_case {
    const char* name;
    bool screen;
    bool ctrlC;        // A Ctrl-C comes in that moment.
    bool interrupted;  // Another's signal interrupts the wait.
  };
  const moment_case cases[] = {
      {"the screen left", true, false, false},
      {"a Ctrl-C meanwhile", true, true, false},
      {"another's signal meanwhile", true, false, true},
      {"no screen", false, false, false},
  };
  for (const moment_case& c : cases) {
    SCOPED_TRACE(c.name);
    scripted_system_calls calls;
    undo_stack undo(calls);
    takeMode(undo);
    if (c.screen) {
      enterScreen(undo);
    }
    if (c.interrupted) {
      calls.failAt(call::ppoll, 1, EINTR);
    }
    using clock = std::chrono::steady_clock;
    clock::time_point left = clock::now();
    clock::time_point modeBack{};
    bool noflshAtTheWait = false;
    calls.after = [&](call what, int /*nth*/) {
      if (what == call::write) {
        left = clock::now();
      }
    };
    calls.before = [&](call what, int /*nth*/) {
      if (what == call::ppoll) {
        noflshAtTheWait = (mode().c_lflag & NOFLSH) != 0;
        if (c.ctrlC) {
          raise(SIGINT);
        }
      }
      if (what == call::tcsetattr) {
        modeBack = clock::now();
      }
    };
    undo.rollBack();
    EXPECT_TRUE(playersMode());
    if (!c.screen) {
      EXPECT_EQ(calls.count(call::ppoll), 0) << "the game waited with no screen to leave";
      EXPECT_EQ(shown(), "");
      continue;
    }
    EXPECT_TRUE(noflshAtTheWait) << "the player's mode came back first";
    const auto grace = std::chrono::seconds(undo_stack::kLeaveGrace.tv_sec) +
                       std::chrono::nanoseconds(undo_stack::kLeaveGrace.tv_nsec);
    EXPECT_GE(modeBack - left, grace) << "the mode came back with the leave";
    EXPECT_EQ(calls.count(call::write), 1) << "the leave went out again";
    EXPECT_EQ(shown(kLeaveScreen), std::string(kEnterScreen) + std::string(kLeaveScreen));
    const timespec now{0, 0};
    EXPECT_EQ(sigtimedwait(&interrupt, nullptr, &now), c.ctrlC ? SIGINT : -1);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

// A Ctrl-C at any step of the rollback, before or after any call: the key
// as the terminal takes it is a signal and, without NOFLSH, the drop of
// what it has not shown yet (here, a slow terminal, all that was written).
// Once the player's mode is back, the drop takes the leave sequence with
// it, and it goes out once more; without a Ctrl-C it goes out once.
TEST_F(undo_stack_test, ACtrlCAtEachStepOfTheRollBackStillLeavesTheScreen) {
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &interrupt, &before);
  const auto ctrlC = [this] {
    raise(SIGINT);
    // cppcheck-suppress unreachableCode ; raise returns: the signal waits, blocked.
    if ((mode().c_lflag & NOFLSH) == 0) {
      shown();
    }
  };
  for (int step = 0; step <= 16; ++step) {
    SCOPED_TRACE("Ctrl-C at step " + std::to_string(step));
    scripted_system_calls calls;
    undo_stack undo(calls);
    takeMode(undo);
    enterScreen(undo);
    int steps = 0;
    const auto atStep = [&](call /*what*/, int /*nth*/) {
      if (++steps == step) {
        ctrlC();
      }
    };
    calls.before = atStep;
    calls.after = atStep;
    undo.rollBack();
    const std::string after = shown(kLeaveScreen);
    EXPECT_TRUE(after.ends_with(kLeaveScreen)) << after;
    EXPECT_TRUE(playersMode());
    if (step == 0) {
      EXPECT_EQ(after, std::string(kEnterScreen) + std::string(kLeaveScreen));
    }
    const timespec now{0, 0};
    EXPECT_EQ(sigtimedwait(&interrupt, nullptr, &now), step == 0 || step > steps ? -1 : SIGINT);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

// A leave that takes nothing only because another program writes to the
// terminal at that moment (the shell's prompt, as the game gives the
// terminal back from the background): room comes at once, so the leave is
// made again, up to its tries, and nothing that the shell wrote is dropped;
// a busy machine can hold the shell's write over several tries. Only past
// the last try is the terminal taken for one that takes no more.
TEST_F(undo_stack_test, ALeaveThatMeetsAnothersWriteGoesOutWithNothingDropped) {
  const std::string prompt = "$ ";
  const int tries = undo_stack::kLeaveTries;
  const struct {
    const char* name;
    int takingNothing;  // How many writes of the leave take nothing.
    ssize_t taken;
    int error;
  } kCases[] = {{"one write takes nothing, with EAGAIN", 1, -1, EAGAIN},
                {"one write takes 0 bytes", 1, 0, EAGAIN},
                {"three writes take nothing", 3, -1, EAGAIN},
                {"all but the last try take nothing", tries - 1, -1, EAGAIN},
                {"every try takes nothing", tries, -1, EAGAIN}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    scripted_system_calls calls;
    undo_stack undo(calls);
    takeMode(undo);
    enterScreen(undo);
    ASSERT_EQ(write(terminal_, prompt.data(), prompt.size()), static_cast<ssize_t>(prompt.size()));
    for (int nth = 1; nth <= c.takingNothing; ++nth) {
      calls.scriptAt(call::write, nth, c.taken, c.error);
    }
    undo.rollBack();
    if (c.takingNothing < tries) {
      EXPECT_EQ(shown(kLeaveScreen),
                std::string(kEnterScreen) + prompt + std::string(kLeaveScreen));
      EXPECT_EQ(calls.count(call::tcflush), 0) << "the shell's output was dropped";
      EXPECT_EQ(calls.count(call::write), c.takingNothing + 1);
    } else {
      EXPECT_TRUE(shown(kCancelAndLeave).ends_with(kCancelAndLeave));
      EXPECT_EQ(calls.count(call::tcflush), 1) << "a terminal that takes nothing is not held to";
    }
    EXPECT_TRUE(playersMode());
  }
}
