// A player's games at a pseudo-terminal and the hall of fame: what is kept,
// where, and what is said when it cannot be kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr milliseconds kPatience(5000);
constexpr const char* kPausePrompt = "Press any key to continue . . . ";

std::string textOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The game on a terminal of its own, in the foreground, in a home of its
// own: HOME is home/, XDG_STATE_HOME home/state, unless the test changes them.
class results_pty_test : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/arena-pty-results-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    home_ = name;
  }
  void TearDown() override {
    if (game_ > 0) {
      kill(game_, SIGKILL);
      waitpid(game_, nullptr, 0);
    }
    if (master_ >= 0) {
      close(master_);
    }
    fs::remove_all(home_);
  }

  // environment: "NAME=value" sets, "NAME" alone unsets; errors go to a file.
  void start(const std::vector<std::string>& arguments,
             const std::vector<std::string>& environment = {}) {
    game_ = forkpty(&master_, nullptr, nullptr, nullptr);
    ASSERT_GE(game_, 0);
    if (game_ != 0) {
      return;
    }
    setenv("TERM", "xterm", 1);
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_STATE_HOME", (home_ / "state").c_str(), 1);
    for (const std::string& change : environment) {
      const std::size_t equals = change.find('=');
      if (equals == std::string::npos) {
        unsetenv(change.c_str());
      } else {
        setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
      }
    }
    const int errors = open((home_ / "errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(errors, STDERR_FILENO);
    std::vector<char*> argv(arguments.size() + 2, nullptr);
    argv.front() = const_cast<char*>(ARENA_PROGRAM);
    std::transform(arguments.begin(), arguments.end(), argv.begin() + 1,
                   [](const std::string& argument) { return const_cast<char*>(argument.c_str()); });
    execv(ARENA_PROGRAM, argv.data());
    _exit(127);
  }

  void type(const std::string& keys) const {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  bool waitFor(const std::string& text) {
    const auto deadline = steady_clock::now() + kPatience;
    while (screen_.find(text, mark_) == std::string::npos) {
      if (steady_clock::now() > deadline) {
        ADD_FAILURE() << "never saw: " << text << "\nscreen:\n" << screen_.substr(mark_);
        return false;
      }
      readSome();
    }
    mark_ = screen_.find(text, mark_) + text.size();
    return true;
  }

  // Reads to the end of the game's output; its exit status, or 128+N for signal N.
  int ending() {
    const auto deadline = steady_clock::now() + kPatience;
    while (steady_clock::now() < deadline && readSome()) {
    }
    int status = 0;
    waitpid(game_, &status, 0);
    game_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Waits until the game holds the terminal for a pause, with echo off, so
  // that the key typed next is taken and not shown. Linux gives the
  // terminal's mode through its master too.
  bool pauseHoldsTerminal() {
    const auto deadline = steady_clock::now() + kPatience;
    termios mode{};
    while (tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ECHO) != 0) {
      if (steady_clock::now() > deadline) {
        ADD_FAILURE() << "the pause never turned echo off";
        return false;
      }
      readSome();
    }
    return (mode.c_lflag & ECHO) == 0;
  }

  // The name, the job and the first pause: the game asks for its first command.
  void playToTheFirstCommand() {
    ASSERT_TRUE(waitFor("Please input player's name: "));
    type("Hero\r");
    ASSERT_TRUE(waitFor("3 Mage"));
    type("1\r");
    ASSERT_TRUE(waitFor(kPausePrompt));
    ASSERT_TRUE(pauseHoldsTerminal());
    type("x");
    ASSERT_TRUE(waitFor("0 Exit Game"));
  }

  // Types a key at each pause until text comes.
  bool keyAtEachPauseUntil(const std::string& text) {
    const auto deadline = steady_clock::now() + kPatience;
    const std::string pausePrompt = kPausePrompt;
    while (steady_clock::now() < deadline) {
      const std::size_t pause = screen_.find(pausePrompt, mark_);
      const std::size_t found = screen_.find(text, mark_);
      if (found != std::string::npos && (pause == std::string::npos || found < pause)) {
        mark_ = found + text.size();
        return true;
      }
      if (pause == std::string::npos) {
        readSome();
        continue;
      }
      // The prompt is delivered once the pause holds the terminal.
      mark_ = pause + pausePrompt.size();
      if (!pauseHoldsTerminal()) {
        return false;
      }
      type("x");
    }
    ADD_FAILURE() << "never saw: " << text << "\nscreen:\n" << screen_.substr(mark_);
    return false;
  }

  // A whole game at the terminal: to the first command, then a quit.
  void playAQuit() {
    playToTheFirstCommand();
    type("0\r");
    ASSERT_TRUE(waitFor("Y/N"));
    type("y\r");
  }

  // The game's standard output, run in a pipe with these arguments and
  // this input, and its exit status.
  std::string pipedOutput(const std::string& arguments, const std::string& input,
                          int& status) const {
    std::ofstream(home_ / "input", std::ios::binary) << input;
    const std::string command =
        std::string(ARENA_PROGRAM) + " " + arguments + " <" + (home_ / "input").string();
    FILE* const game = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    for (std::size_t got = 0;
         game != nullptr && (got = fread(buffer, 1, sizeof buffer, game)) > 0;) {
      output.append(buffer, got);
    }
    status = game != nullptr ? pclose(game) : -1;
    return output;
  }

  fs::path home_;
  int master_ = -1;
  pid_t game_ = -1;
  std::string screen_;
  std::size_t mark_ = 0;

 private:
  bool readSome() {
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, 50) != 1) {
      return true;
    }
    char buffer[4096];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) {
      return false;  // The game has closed the terminal.
    }
    screen_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
};

}  // namespace

TEST_F(results_pty_test, APlayersGameIsKeptInTheStateFolder) {
  start({"--seed", "42"});
  playAQuit();
  EXPECT_EQ(ending(), 0);
  const fs::path folder = home_ / "state/arena";
  const std::string kept = textOf(folder / "results");
  EXPECT_NE(kept.find("\tname=Hero\tresult=quit\tstage=1\tlevel=1\tturns=0\thp=150\tmp=75\t"
                      "seed=42\tanswers=Hero 1 0 y\n"),
            std::string::npos)
      << kept;
  EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 1);
  struct stat status {};
  ASSERT_EQ(stat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777U, 0700U);
  ASSERT_EQ(stat((folder / "results").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777U, 0600U);
  EXPECT_EQ(textOf(home_ / "errors"),
            "Kept as game 1, ranked 1: arena --results, arena --replay 1\n");
}

// Games at the terminal, seeded and not, are kept, the player is told each
// one's number, and each replays in a pipe as the same game: a seeded one
// as the transcript of its seed and answers piped, an unseeded one with
// every blow that the terminal showed, in their order.
TEST_F(results_pty_test, GamesAtTheTerminalReplayInAPipe) {
  const struct {
    const char* game;
    std::vector<std::string> arguments;
  } kCases[] = {
      {"seeded", {"--seed", "42"}},
      {"unseeded", {}},
      {"seeded again", {"--seed", "4294967295"}},
      {"unseeded again", {}},
  };
  const std::string file = (home_ / "kept").string();
  int number = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.game);
    ++number;
    screen_.clear();
    mark_ = 0;
    std::vector<std::string> arguments = {"--results-file", file};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    start(arguments);
    playToTheFirstCommand();
    for (int attack = 0; attack < 3; ++attack) {
      type("1\r");
      ASSERT_TRUE(keyAtEachPauseUntil("0 Exit Game"));
    }
    type("0\r");
    ASSERT_TRUE(waitFor("Y/N"));
    type("y\r");
    EXPECT_EQ(ending(), 0);
    const std::string n = std::to_string(number);
    const std::string told = textOf(home_ / "errors");
    EXPECT_TRUE(told.starts_with("Kept as game " + n + ", ranked ")) << told;
    std::string commands = ": arena --results --results-file ";
    commands += file;
    commands += ", arena --replay ";
    commands += n;
    commands += " --results-file ";
    commands += file;
    commands += "\n";
    EXPECT_TRUE(told.ends_with(commands)) << told;
    int status = -1;
    std::string replayArguments = "--results-file ";
    replayArguments += file;
    replayArguments += " --replay ";
    replayArguments += n;
    const std::string replay = pipedOutput(replayArguments, "", status);
    EXPECT_EQ(status, 0);
    if (!c.arguments.empty()) {
      int seededStatus = -1;
      EXPECT_EQ(replay, pipedOutput("--no-results --seed " + c.arguments[1],
                                    "Hero\n1\n1\n1\n1\n0\ny\n", seededStatus));
      EXPECT_EQ(seededStatus, 0);
    }
    // Every line of the replay that chance wrote, as the terminal showed
    // it, in its order: each blow, what it earned, and each screen of both
    // fighters' points.
    std::istringstream lines(replay);
    std::size_t at = 0;
    int blows = 0;
    for (std::string line; std::getline(lines, line);) {
      const bool drawn = line.find(" decreases ") != std::string::npos ||
                         line.find(" experience") != std::string::npos ||
                         line.find(" improved ") != std::string::npos ||
                         line.starts_with("# HP ") || line.starts_with("# EXP ");
      if (!drawn) {
        continue;
      }
      blows += line.find(" decreases ") != std::string::npos ? 1 : 0;
      at = screen_.find(line, at);
      ASSERT_NE(at, std::string::npos) << "the terminal never showed: " << line;
    }
    EXPECT_GE(blows, 3);
  }
}

TEST_F(results_pty_test, WithoutXdgStateHomeTheGameIsKeptInHome) {
  start({}, {"XDG_STATE_HOME"});
  playAQuit();
  EXPECT_EQ(ending(), 0);
  EXPECT_NE(textOf(home_ / ".local/state/arena/results").find("\tresult=quit\t"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(home_ / "state"));
}

// No results, a signal once the hero is made, and an end of input before
// it is: a player's game that keeps nothing.
TEST_F(results_pty_test, NoResultsASignalAndNoHeroKeepNothing) {
  start({"--no-results"});
  playAQuit();
  EXPECT_EQ(ending(), 0);
  EXPECT_FALSE(fs::exists(home_ / "state"));

  screen_.clear();
  mark_ = 0;
  start({});
  playToTheFirstCommand();
  kill(game_, SIGTERM);
  EXPECT_EQ(ending(), 128 + SIGTERM);
  EXPECT_FALSE(fs::exists(home_ / "state"));

  screen_.clear();
  mark_ = 0;
  start({});
  ASSERT_TRUE(waitFor("Please input player's name: "));
  type("Hero\r");
  ASSERT_TRUE(waitFor("3 Mage"));
  type("\x04");  // Ctrl-D: the end of input at the job.
  EXPECT_EQ(ending(), 0);
  EXPECT_FALSE(fs::exists(home_ / "state"));
}

// Where the result cannot be kept, the game is the same game with the same
// status, and one line on standard error says why, once the terminal is
// given back. (A game with no HOME is kept in the home that the password
// database gives, the tester's own, so a place with no folder at all is
// state_folder_test's, over a database of its own.)
TEST_F(results_pty_test, AResultThatCannotBeKeptIsSaidAfterTheGame) {
  std::ofstream(home_ / "file") << "x\n";
  const struct {
    std::vector<std::string> environment;
    std::string why;
  } kCases[] = {
      {{"XDG_STATE_HOME=" + (home_ / "file").string()},
       "cannot make the folder " + (home_ / "file/arena").string() + ": Not a directory"},
      // A home that is no folder, or is not there, is no home: it is never made.
      {{"XDG_STATE_HOME=relative/path", "HOME=" + (home_ / "file").string()},
       "cannot open the home folder " + (home_ / "file").string() + ": Not a directory"},
      {{"XDG_STATE_HOME", "HOME=" + (home_ / "missing").string()},
       "cannot open the home folder " + (home_ / "missing").string() +
           ": No such file or directory"},
      {{"XDG_STATE_HOME", "HOME=" + (home_ / "missing/deep").string()},
       "cannot open the home folder " + (home_ / "missing/deep").string() +
           ": No such file or directory"},
  };
  std::string firstScreen;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    screen_.clear();
    mark_ = 0;
    start({"--seed", "3"}, c.environment);
    playAQuit();
    EXPECT_EQ(ending(), 0);
    EXPECT_EQ(textOf(home_ / "errors"), "arena: the result was not kept: " + c.why + "\n");
    if (firstScreen.empty()) {
      firstScreen = screen_;
    }
    EXPECT_EQ(screen_, firstScreen) << "the game is the same game";
    EXPECT_FALSE(fs::exists(home_ / "missing")) << "a home that is not there was made";
  }
}

// XDG_STATE_HOME names the folder for state itself, which the base
// directories' rules let a program make: it is made, with any folder above
// it that is missing.
TEST_F(results_pty_test, AMissingXdgStateHomeIsMade) {
  start({}, {"XDG_STATE_HOME=" + (home_ / "missing/state").string()});
  playAQuit();
  EXPECT_EQ(ending(), 0);
  EXPECT_NE(textOf(home_ / "missing/state/arena/results").find("\tresult=quit\t"),
            std::string::npos);
}

// A replay at the terminal is seen as the game was: each pause waits for
// the player's key.
TEST_F(results_pty_test, AReplayAtTheTerminalWaitsAtEachPause) {
  std::ofstream(home_ / "sent")
      << "version=" ARENA_VERSION
         "\tend=2026-12-18T22:48:05Z\tname=Hero\tresult=quit\tstage=1\tlevel=2\tturns=1\t"
         "hp=150\tmp=75\tseed=42\tanswers=Hero 1 1 0 y\n";
  start({"--results-file", (home_ / "sent").string(), "--replay", "1"});
  ASSERT_TRUE(waitFor(kPausePrompt));
  // The pause holds the terminal until a key comes: a replay that went on
  // by itself would never take it.
  ASSERT_TRUE(pauseHoldsTerminal());
  EXPECT_EQ(screen_.find("Hero uses bash"), std::string::npos) << "the replay did not wait";
  type("x");
  ASSERT_TRUE(waitFor("Hero uses bash"));
  ASSERT_TRUE(waitFor(kPausePrompt));
  type("x");
  ASSERT_TRUE(waitFor("Level UP!"));
  ASSERT_TRUE(waitFor(kPausePrompt));
  type("x");
  ASSERT_TRUE(waitFor(kPausePrompt));  // The opponent's turn.
  type("x");
  ASSERT_TRUE(waitFor("Are you sure to exit? Y/N"));
  EXPECT_EQ(ending(), 0);
  EXPECT_EQ(textOf(home_ / "sent").find('\n'), textOf(home_ / "sent").size() - 1)
      << "a replay is not kept again";
  EXPECT_FALSE(fs::exists(home_ / "state"));
}
