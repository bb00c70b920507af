// Plays the built program on a pseudo-terminal, as a player at a keyboard
// would, under a small job-control parent that stands in for the shell.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "terminal_mode.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr milliseconds kPatience(5000);  // No single wait of a test takes longer.
constexpr const char* kPausePrompt = "Press any key to continue . . . ";
const std::string kEnterScreen = "\x1b[?1049h\x1b[H";  // And the cursor home.
const std::string kLeaveScreen = "\x1b[?1049l";
const std::string kClear = "\x1b[H\x1b[2J";

// What the job-control parent tells the test.
constexpr char kStopped = 'S';
constexpr char kExited = 'X';
constexpr char kKilled = 'K';
// What the test tells it: continue the stopped game as fg does, or as bg does.
constexpr char kContinue = 'C';
constexpr char kContinueInBackground = 'B';

// How the shell starts the game.
struct game_start {
  const char* term = "xterm";  // TERM, or nullptr for none.
  bool background = false;     // As "arena &" does.
  std::string input;           // A file for standard input instead of the terminal.
  std::string output;          // A file for standard output instead of the terminal.
  std::vector<std::string> arguments;
  rlim_t openFiles = 0;      // A limit on open descriptors (ulimit -n), or none.
  bool nonBlocking = false;  // The terminal left non-blocking by another program.
  std::string home;          // HOME and XDG_STATE_HOME: where a player's games are kept.
  bool tostop = false;       // The terminal stops background jobs that write (stty tostop).
  // In the background, in a group of its own whose parent leaves at once,
  // as "(sh -c 'arena </dev/tty' &)" starts it: an orphaned group, which no
  // stop can reach. The test, as the subreaper, takes its exit status.
  bool orphaned = false;
  uid_t user = 0;  // Another user to play as (root's tests only), or the test's own.
  // SIGTTIN or SIGTTOU ignored (tmux starts its panes' programs with both).
  bool ttinIgnored = false;
  bool ttouIgnored = false;
  winsize size{};  // The terminal's rows and columns at the start; 0 by 0 tells none.
  // The locale's variables, after LANG=C.UTF-8 with LC_ALL and LC_CTYPE
  // unset, whatever the test's own: "NAME=value" sets, "NAME" alone unsets.
  std::vector<std::string> locale;
  bool stderrClosed = false;  // Started with standard error closed (arena 2>&-).
};

void defaultSignals() {
  for (const int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP, SIGTERM}) {
    signal(sig, SIG_DFL);
  }
}

// The shells that the tests start speak one language, whatever the
// developer's: their job messages ("Stopped", "Killed") are what the tests
// wait for, and bash translates them after LANGUAGE, or LC_ALL and
// LC_MESSAGES. C.UTF-8 keeps the game under them in a UTF-8 locale.
void shellsLanguage() {
  unsetenv("LANGUAGE");
  setenv("LC_ALL", "C.UTF-8", 1);
}

void report(int fd, char what, int value) {
  const char message[2] = {what, static_cast<char>(value)};
  if (write(fd, message, sizeof message) != sizeof message) {
    _exit(1);
  }
}

void redirect(const std::string& path, int fd, int flags) {
  if (path.empty()) {
    return;
  }
  const int file = open(path.c_str(), flags, 0600);
  if (file < 0 || dup2(file, fd) < 0) {
    _exit(126);
  }
  close(file);
}

[[noreturn]] void startGame(const game_start& start) {
  setpgid(0, 0);
  if (start.user != 0 &&
      (setgroups(0, nullptr) != 0 || setgid(start.user) != 0 || setuid(start.user) != 0)) {
    _exit(125);
  }
  if (!start.background) {
    tcsetpgrp(STDIN_FILENO, getpid());
  }
  const rlimit noCore{0, 0};  // SIGQUIT would leave a core file.
  setrlimit(RLIMIT_CORE, &noCore);
  if (start.openFiles != 0) {
    const rlimit files{start.openFiles, start.openFiles};
    setrlimit(RLIMIT_NOFILE, &files);
  }
  defaultSignals();
  if (start.ttinIgnored) {
    signal(SIGTTIN, SIG_IGN);
  }
  if (start.ttouIgnored) {
    signal(SIGTTOU, SIG_IGN);
  }
  setenv("HOME", start.home.c_str(), 1);
  setenv("XDG_STATE_HOME", (start.home + "/state").c_str(), 1);
  if (start.term != nullptr) {
    setenv("TERM", start.term, 1);
  } else {
    unsetenv("TERM");
  }
  setenv("LANG", "C.UTF-8", 1);
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  for (const std::string& change : start.locale) {
    const std::size_t equals = change.find('=');
    if (equals == std::string::npos) {
      unsetenv(change.c_str());
    } else {
      setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
    }
  }
  if (start.nonBlocking) {
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
  }
  redirect(start.input, STDIN_FILENO, O_RDONLY);
  redirect(start.output, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
  if (start.stderrClosed) {
    close(STDERR_FILENO);
  }
  std::vector<char*> argv(start.arguments.size() + 2, nullptr);
  argv.front() = const_cast<char*>(ARENA_PROGRAM);
  std::transform(start.arguments.begin(), start.arguments.end(), argv.begin() + 1,
                 [](const std::string& argument) { return const_cast<char*>(argument.c_str()); });
  execv(ARENA_PROGRAM, argv.data());
  _exit(127);
}

// Starts the game through a process that leaves before the game runs; the
// game's pid goes to the test, and the shell stays, idle.
[[noreturn]] void startOrphan(int status, const game_start& start) {
  int gone[2];
  int told[2];
  if (pipe(gone) != 0 || pipe(told) != 0) {
    _exit(1);
  }
  const pid_t middle = fork();
  if (middle == 0) {
    const pid_t middleOne = getpid();
    const pid_t game = fork();
    if (game == 0) {
      close(gone[1]);
      char none = 0;
      while (read(gone[0], &none, 1) > 0) {  // Until the middle one has left,
      }
      while (getppid() == middleOne) {  // and the game is the test's.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      startGame(start);
    }
    _exit(write(told[1], &game, sizeof game) == sizeof game ? 0 : 1);
  }
  close(gone[0]);
  close(gone[1]);
  pid_t game = -1;
  // Once the middle one is gone, the game is the test's, the subreaper's.
  if (read(told[0], &game, sizeof game) != sizeof game || waitpid(middle, nullptr, 0) != middle ||
      write(status, &game, sizeof game) != sizeof game) {
    _exit(1);
  }
  for (;;) {
    pause();
  }
}

// The shell's part: starts the game in its own process group, in the
// foreground unless told otherwise, takes the terminal back when the game
// stops, and gives it back before continuing it, unless told to continue it
// in the background.
[[noreturn]] void jobControlParent(int control, int status, const game_start& start) {
  for (const int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) {
    signal(sig, SIG_IGN);
  }
  if (start.orphaned) {
    startOrphan(status, start);
  }
  const pid_t game = fork();
  if (game == 0) {
    close(control);
    close(status);
    startGame(start);
  }
  setpgid(game, game);
  if (!start.background) {
    tcsetpgrp(STDIN_FILENO, game);
  }
  for (;;) {
    int waitStatus = 0;
    if (waitpid(game, &waitStatus, WUNTRACED) < 0) {
      _exit(1);
    }
    if (WIFSTOPPED(waitStatus)) {
      tcsetpgrp(STDIN_FILENO, getpgrp());
      report(status, kStopped, WSTOPSIG(waitStatus));
      char order = 0;
      if (read(control, &order, 1) != 1 || (order != kContinue && order != kContinueInBackground)) {
        _exit(1);
      }
      if (order == kContinue) {
        tcsetpgrp(STDIN_FILENO, game);
      }
      kill(-game, SIGCONT);
      continue;
    }
    tcsetpgrp(STDIN_FILENO, getpgrp());
    if (WIFEXITED(waitStatus)) {
      report(status, kExited, WEXITSTATUS(waitStatus));
    } else {
      report(status, kKilled, WTERMSIG(waitStatus));
    }
    _exit(0);
  }
}

// The processes whose session is led by leader, from /proc.
std::vector<pid_t> processesInSession(pid_t leader) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) {
      continue;
    }
    // The process's own number; after the command name in brackets: state,
    // parent, group, session.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    const long pid = std::atol(line.c_str());
    std::string state;
    long parent = 0;
    long group = 0;
    long session = 0;
    if (fields >> state >> parent >> group >> session && session == leader && state != "Z") {
      found.push_back(static_cast<pid_t>(pid));
    }
  }
  return found;
}

class pty_test : public testing::Test {
 protected:
  // How the game is started: at the terminal, in the foreground, unless a
  // fixture's constructor says otherwise.
  game_start start_;

  void SetUp() override {
    // Each test's games are kept in a home of its own, never in the home of
    // whoever runs the tests.
    char home[] = "/tmp/arena-pty-home-XXXXXX";
    ASSERT_NE(mkdtemp(home), nullptr);
    start_.home = home;
    int control[2];
    int status[2];
    ASSERT_EQ(pipe(control), 0);
    ASSERT_EQ(pipe(status), 0);
    // The mode that every new pseudo-terminal starts in, read from one of
    // the test's own: the game may change its terminal's before the test
    // could look.
    int spareMaster = -1;
    int spareTerminal = -1;
    ASSERT_EQ(openpty(&spareMaster, &spareTerminal, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(spareTerminal, &initial_), 0);
    close(spareMaster);
    close(spareTerminal);
    if (start_.tostop) {
      initial_.c_lflag |= TOSTOP;
    }
    if (start_.orphaned) {
      ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }
    shell_ = forkpty(&master_, nullptr, &initial_, &start_.size);
    ASSERT_GE(shell_, 0);
    if (shell_ == 0) {
      close(control[1]);
      close(status[0]);
      jobControlParent(control[0], status[1], start_);
    }
    close(control[0]);
    close(status[1]);
    control_ = control[1];
    status_ = status[0];
  }

  void TearDown() override {
    if (shell_ > 0) {
      // The game too, wherever a failed test left it: stopped, in the
      // background, or orphaned.
      for (const pid_t left : processesInSession(shell_)) {
        kill(left, SIGKILL);
      }
      waitpid(shell_, nullptr, 0);
    }
    if (start_.orphaned) {
      while (waitpid(-1, nullptr, WNOHANG) > 0) {
      }
      prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    close(master_);
    close(control_);
    close(status_);
    std::filesystem::remove_all(start_.home);
  }

  void type(const std::string& keys) const {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads the game's output until text has appeared after the last mark.
  bool waitFor(const std::string& text) {
    const auto deadline = steady_clock::now() + kPatience;
    while (screen_.find(text, mark_) == std::string::npos) {
      if (steady_clock::now() > deadline || !readSome(milliseconds(50))) {
        if (steady_clock::now() > deadline) {
          ADD_FAILURE() << "never saw: " << text << "\nscreen:\n" << screen_.substr(mark_);
          return false;
        }
      }
    }
    mark_ = screen_.find(text, mark_) + text.size();
    return true;
  }

  // Whatever the game writes within the time given.
  std::string outputWithin(milliseconds time) {
    const auto deadline = steady_clock::now() + time;
    const std::size_t from = screen_.size();
    while (steady_clock::now() < deadline) {
      readSome(milliseconds(20));
    }
    return screen_.substr(from);
  }

  // The next word from the job-control parent: what happened to the game.
  std::string gameState() {
    pollfd ready{status_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(kPatience.count())) != 1) {
      return "still running";
    }
    char message[2] = {};
    if (read(status_, message, 2) != 2) {
      return "no word from the shell";
    }
    switch (message[0]) {
      case kStopped: return "stopped by " + std::string(strsignal(message[1]));
      case kExited: return "exit " + std::to_string(message[1]);
      case kKilled: return "killed by " + std::string(strsignal(message[1]));
      default: return "unknown";
    }
  }

  termios mode() const {
    termios now{};
    EXPECT_EQ(tcgetattr(master_, &now), 0);
    return now;
  }

  // Whether the test may see the game's system calls in /proc: not where
  // ptrace is denied to it.
  bool seesSystemCalls() const {
    std::ifstream call("/proc/" + std::to_string(tcgetpgrp(master_)) + "/syscall");
    std::string number;
    return static_cast<bool>(call >> number);
  }

  // Waits until the game, having read the first byte of a key, waits for
  // the rest of it: the one wait with a time limit, where every other wait
  // has none. Linux shows the call in /proc.
  bool waitsForTheRestOfAKey() const {
    const std::string calls = "/proc/" + std::to_string(tcgetpgrp(master_)) + "/syscall";
    const auto deadline = steady_clock::now() + kPatience;
    while (steady_clock::now() < deadline) {
      std::ifstream call(calls);
      std::string number;
      std::string fds;
      std::string count;
      std::string timeout;
      if (call >> number >> fds >> count >> timeout && number == std::to_string(SYS_ppoll) &&
          timeout != "0x0") {
        return true;
      }
      std::this_thread::sleep_for(milliseconds(1));
    }
    return false;
  }

  // Waits until the game has put the terminal in key mode for a pause.
  bool pauseHoldsTerminal() {
    const auto deadline = steady_clock::now() + kPatience;
    while (steady_clock::now() < deadline) {
      if ((mode().c_lflag & ICANON) == 0) {
        return true;
      }
      std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
  }

  void startToFirstPause() {
    ASSERT_TRUE(waitFor("Please input player's name: "));
    answerToFirstPause();
  }

  // From the name question on, once it is shown, to the first pause, which
  // holds the terminal.
  void answerToFirstPause() {
    type("Hero\r");
    ASSERT_TRUE(waitFor("3 Mage"));
    type("1\r");
    ASSERT_TRUE(waitFor("STAGE1"));
    ASSERT_TRUE(waitFor(kPausePrompt));
    ASSERT_TRUE(pauseHoldsTerminal());
  }

  // Quits at the command prompt; the game must end with status 0 and leave
  // the terminal as it found it.
  void quitAtThePrompt() {
    type("0\r");
    ASSERT_TRUE(waitFor("Are you sure to exit? Y/N"));
    type("y\r");
    EXPECT_EQ(gameState(), "exit 0");
    EXPECT_TRUE(sameMode(mode(), initial_))
        << std::hex << "lflag " << mode().c_lflag << " was " << initial_.c_lflag << ", iflag "
        << mode().c_iflag << " was " << initial_.c_iflag;
  }

  // Resizes the terminal at the first pause and at the next question; each
  // draws the screen again, and the game plays on to a quit.
  void resizeAndQuit() {
    startToFirstPause();
    resize(30, 90);
    ASSERT_TRUE(
        waitFor(kClear + "STAGE1\r\nYour opponent, a Level 1 Swordsman.\r\n" + kPausePrompt));
    EXPECT_TRUE(pauseHoldsTerminal());
    type("x");
    ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
    resize(40, 100);
    ASSERT_TRUE(waitFor(kClear + "#####"));
    ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
    quitAtThePrompt();
  }

  // Continues the stopped game, as fg does.
  void continueGame() const { ASSERT_EQ(write(control_, &kContinue, 1), 1); }
  // Continues it in the background, as bg does.
  void continueInBackground() const { ASSERT_EQ(write(control_, &kContinueInBackground, 1), 1); }

  // Resizes the terminal, which sends the game SIGWINCH.
  void resize(unsigned short rows, unsigned short columns) const {
    const winsize size{rows, columns, 0, 0};
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
  }

  // The process group of the game, for signals sent from outside.
  pid_t game() const { return tcgetpgrp(master_); }

  // Sends the game's process group a signal; never the shell's, nor the
  // test's own (a terminal with no foreground group names group 0).
  bool signalGame(int sig) const {
    const pid_t group = game();
    return group > 0 && group != shell_ && group != getpgrp() && kill(-group, sig) == 0;
  }

  int master_ = -1;
  pid_t shell_ = -1;
  int control_ = -1;
  int status_ = -1;
  termios initial_{};
  std::string screen_;
  std::size_t mark_ = 0;

  bool readSome(milliseconds time) {
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(time.count())) != 1) {
      return false;
    }
    char buffer[4096];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) {
      return false;
    }
    screen_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
};

}  // namespace

TEST_F(pty_test, PauseWaitsForOneKeyThatIsNeitherEchoedNorAnswered) {
  startToFirstPause();
  EXPECT_EQ(outputWithin(milliseconds(300)), "") << "the pause did not wait";
  EXPECT_FALSE(sameMode(mode(), initial_));

  type("1");  // No Enter. Were it kept, it would make the next command 10.
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  // The key leaves no echo: the prompt's line end, then the clear.
  EXPECT_NE(screen_.find(kPausePrompt + ("\r\n" + kClear) + "#####"), std::string::npos) << screen_;
  // Line mode again; only NOFLSH stays while the game shows its own screen.
  termios gameMode = initial_;
  gameMode.c_lflag |= NOFLSH;
  EXPECT_TRUE(sameMode(mode(), gameMode));

  quitAtThePrompt();
}

TEST_F(pty_test, WordsTypedAheadOnALineWaitForTheNextQuestion) {
  startToFirstPause();
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  type("4 0\r");  // Magic Water now, and the quit command for the next prompt.
  ASSERT_TRUE(waitFor("MP increased by 100."));
  ASSERT_TRUE(waitFor(kPausePrompt));
  ASSERT_TRUE(pauseHoldsTerminal());
  EXPECT_EQ(outputWithin(milliseconds(200)), "") << "the typed-ahead 0 ended the pause";
  type("x");
  ASSERT_TRUE(waitFor(kPausePrompt));  // The opponent's one action ends with its pause.
  type("x");
  ASSERT_TRUE(waitFor("Are you sure to exit? Y/N"));
  type("y\r");
  EXPECT_EQ(gameState(), "exit 0");
}

// A key that sends several bytes ends the pause and leaves none of them for
// the next answer: a leftover byte would make the quit command a wrong one.
class several_bytes_test : public pty_test, public testing::WithParamInterface<const char*> {};

TEST_P(several_bytes_test, KeyCountsOnce) {
  startToFirstPause();
  type(GetParam());
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  quitAtThePrompt();
}

INSTANTIATE_TEST_SUITE_P(Keys, several_bytes_test,
                         testing::Values("\x1b[A",              // Up arrow.
                                         "\x1b[15~",            // F5.
                                         "\x1bOP",              // F1.
                                         "\xc3\xa9",            // A two-byte character.
                                         "\xe2\x82\xac",        // A three-byte character.
                                         "\xf0\x9f\x97\xa1"));  // A four-byte character.

// Every signal that ends the game while it waits, typed as a key or sent
// with kill, gives the terminal back first, and the game still ends by that
// very signal.
struct ending_signal {
  int sig;
  const char* key;  // The key that sends it, or nullptr to send it with kill.
};

void PrintTo(const ending_signal& ending, std::ostream* out) {
  *out << strsignal(ending.sig) << (ending.key != nullptr ? ", typed" : ", by kill");
}

class ending_signal_test : public pty_test, public testing::WithParamInterface<ending_signal> {};

TEST_P(ending_signal_test, GivesBackTheTerminal) {
  startToFirstPause();
  if (GetParam().key != nullptr) {
    type(GetParam().key);
  } else {
    ASSERT_TRUE(signalGame(GetParam().sig));
  }
  EXPECT_EQ(gameState(), std::string("killed by ") + strsignal(GetParam().sig));
  EXPECT_TRUE(sameMode(mode(), initial_));
  EXPECT_TRUE(waitFor(kLeaveScreen));
  EXPECT_EQ(outputWithin(milliseconds(50)), "") << "a signal left more than the player's screen";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ending_signal_test,
    testing::Values(ending_signal{SIGINT, "\x03"}, ending_signal{SIGQUIT, "\x1c"},
                    ending_signal{SIGINT, nullptr}, ending_signal{SIGQUIT, nullptr},
                    ending_signal{SIGTERM, nullptr}, ending_signal{SIGHUP, nullptr},
                    ending_signal{SIGUSR1, nullptr}, ending_signal{SIGALRM, nullptr},
                    ending_signal{SIGPIPE, nullptr}, ending_signal{SIGXCPU, nullptr},
                    ending_signal{SIGRTMIN + 1, nullptr}, ending_signal{SIGRTMAX, nullptr}));

TEST_F(pty_test, CtrlZDuringAPauseGivesBackTheTerminalAndRedrawsWhenContinued) {
  startToFirstPause();
  type("\x1a");
  EXPECT_EQ(gameState(), std::string("stopped by ") + strsignal(SIGTSTP));
  EXPECT_TRUE(sameMode(mode(), initial_));
  ASSERT_TRUE(waitFor(kLeaveScreen));

  continueGame();
  ASSERT_TRUE(waitFor(kEnterScreen + kClear + "STAGE1\r\nYour opponent, a Level 1 Swordsman.\r\n" +
                      kPausePrompt));
  ASSERT_TRUE(pauseHoldsTerminal());
  EXPECT_EQ(outputWithin(milliseconds(200)), "") << "the pause ended without a key";
  EXPECT_EQ(screen_.find(kLeaveScreen, mark_), std::string::npos) << "drawn again twice";
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  quitAtThePrompt();
}

TEST_F(pty_test, CtrlZAtAQuestionGivesBackTheScreenAndRedrawsWhenContinued) {
  startToFirstPause();
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  type("\x1a");
  EXPECT_EQ(gameState(), std::string("stopped by ") + strsignal(SIGTSTP));
  ASSERT_TRUE(waitFor(kLeaveScreen));
  EXPECT_TRUE(sameMode(mode(), initial_));
  continueGame();
  ASSERT_TRUE(waitFor(kEnterScreen + kClear + "#####"));
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  quitAtThePrompt();
}

// What follows the last leave of the alternate screen: what the game left
// on the player's own screen.
std::string afterLeaving(const std::string& screen) {
  const std::size_t left = screen.rfind(kLeaveScreen);
  return left == std::string::npos ? "(never left)" : screen.substr(left + kLeaveScreen.size());
}

TEST_F(pty_test, TheFirstScreenStartsAtTheTopAndTheLastStaysAfterAQuit) {
  startToFirstPause();
  EXPECT_EQ(screen_.rfind(kEnterScreen + "Please input player's name: ", 0), 0U) << screen_;
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  quitAtThePrompt();
  outputWithin(milliseconds(50));
  EXPECT_EQ(screen_.find(kEnterScreen, 1), std::string::npos);
  const std::string kept = afterLeaving(screen_);
  EXPECT_EQ(kept.rfind("#####", 0), 0U) << kept;
  // Then, once the terminal is given back, the line that tells where the game was kept.
  EXPECT_TRUE(
      kept.ends_with("0 Exit Game\r\nAre you sure to exit? Y/N\r\n"
                     "Kept as game 1, ranked 1: arena --results, arena --replay 1\r\n"))
      << kept;
  EXPECT_EQ(kept.find('\x1b'), std::string::npos) << kept;
}

TEST_F(pty_test, EndOfInputAtTheNameEndsTheLineAndLeavesTheScreen) {
  ASSERT_TRUE(waitFor("Please input player's name: "));
  type("\x04");
  EXPECT_EQ(gameState(), "exit 0");
  outputWithin(milliseconds(50));
  EXPECT_EQ(afterLeaving(screen_), "Please input player's name: \r\n") << screen_;
  EXPECT_TRUE(sameMode(mode(), initial_));
}

// Ending signals at a question, not only during a pause, give the screen back.
class ending_at_a_question_test : public pty_test, public testing::WithParamInterface<int> {};

TEST_P(ending_at_a_question_test, GivesBackTheScreen) {
  startToFirstPause();
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  if (GetParam() == SIGINT) {
    type("\x03");
  } else {
    ASSERT_TRUE(signalGame(GetParam()));
  }
  EXPECT_EQ(gameState(), std::string("killed by ") + strsignal(GetParam()));
  ASSERT_TRUE(waitFor(kLeaveScreen));
  EXPECT_TRUE(sameMode(mode(), initial_));
}

INSTANTIATE_TEST_SUITE_P(Signals, ending_at_a_question_test, testing::Values(SIGINT, SIGTERM));

TEST_F(pty_test, AResizeRedrawsTheScreenAtAPauseAndAtAQuestion) { resizeAndQuit(); }

TEST_F(pty_test, AStopBetweenTheBytesOfAKeyLosesNoneOfThem) {
  startToFirstPause();
  if (!seesSystemCalls()) {
    GTEST_SKIP() << "the game's system calls are hidden (ptrace is denied here)";
  }
  type("\x1b");
  ASSERT_TRUE(waitsForTheRestOfAKey());
  type("\x1a");
  EXPECT_EQ(gameState(), std::string("stopped by ") + strsignal(SIGTSTP));
  ASSERT_TRUE(waitFor(kLeaveScreen));
  type("[A");                  // The rest of the key arrives while the game is stopped.
  ASSERT_TRUE(waitFor("[A"));  // The player's terminal echoes it.
  const std::size_t continued = mark_;
  continueGame();
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  EXPECT_EQ(screen_.find(kEnterScreen, continued), continued)
      << "the game wrote on the player's screen";
  quitAtThePrompt();  // A leftover "[A" would make the quit command the wrong word "[A0".
}

TEST_F(pty_test, CtrlDAtTheCommandPromptEndsTheGame) {
  startToFirstPause();
  type(" ");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  type("\x04");
  EXPECT_EQ(gameState(), "exit 0");
  EXPECT_TRUE(sameMode(mode(), initial_));
}

TEST_F(pty_test, TheGameStartsNoOtherProcessWhileItWaits) {
  startToFirstPause();
  // The session holds the job-control parent and the game, nothing else.
  EXPECT_EQ(processesInSession(shell_).size(), 2U);
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  EXPECT_EQ(processesInSession(shell_).size(), 2U);
  quitAtThePrompt();
}

// A terminal that names no escape sequences gets none, ever.
class dumb_terminal_test : public pty_test {
 protected:
  dumb_terminal_test() { start_.term = "dumb"; }
};

TEST_F(dumb_terminal_test, NoEscapeByteIsWrittenAndAClearIsAnEmptyLine) {
  startToFirstPause();
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  quitAtThePrompt();
  EXPECT_EQ(screen_.find('\x1b'), std::string::npos) << screen_;
  EXPECT_NE(screen_.find(kPausePrompt + std::string("\r\n\r\n#####")), std::string::npos);
}

TEST_F(dumb_terminal_test, EndOfInputEndsTheLineForTheShell) {
  ASSERT_TRUE(waitFor("Please input player's name: "));
  type("\x04");
  EXPECT_EQ(gameState(), "exit 0");
  outputWithin(milliseconds(50));
  EXPECT_EQ(screen_, "Please input player's name: \r\n");
  EXPECT_EQ(screen_.find('\x1b'), std::string::npos) << screen_;
}

// The game played out at the terminal: every pause gets a key and every
// command prompt the command, until the game ends.
class played_out_test : public pty_test {
 protected:
  played_out_test() { start_.arguments = {"--seed", "42"}; }

  std::string playOut(const std::string& command) {
    const auto deadline = steady_clock::now() + std::chrono::seconds(30);
    while (steady_clock::now() < deadline) {
      outputWithin(milliseconds(5));
      if (screen_.find(kLeaveScreen, mark_) != std::string::npos) {
        return gameState();  // The game has ended; what follows is its last screen again.
      }
      const std::size_t pause = screen_.find(kPausePrompt, mark_);
      const std::size_t prompt = screen_.find("0 Exit Game\r\n", mark_);
      if (pause != std::string::npos && (prompt == std::string::npos || pause < prompt)) {
        mark_ = pause + std::strlen(kPausePrompt);
        type("x");
      } else if (prompt != std::string::npos) {
        mark_ = prompt + 1;
        type(command + "\r");
      } else if (pollfd ready{status_, POLLIN, 0}; poll(&ready, 1, 0) == 1) {
        return gameState();
      }
    }
    return "still playing";
  }
};

TEST_F(played_out_test, TheGameOverScreenStaysAfterADefeat) {
  ASSERT_TRUE(waitFor("Please input player's name: "));
  type("Hero\r");
  ASSERT_TRUE(waitFor("3 Mage"));
  type("1\r");
  EXPECT_EQ(playOut("1"), "exit 0");
  EXPECT_TRUE(sameMode(mode(), initial_));
  outputWithin(milliseconds(50));
  EXPECT_EQ(afterLeaving(screen_),
            "\r\n" + std::string(41, ' ') +
                "GAME OVER\r\nPress any key to continue . . . \r\n"
                "Kept as game 1, ranked 1: arena --results, arena --replay 1\r\n");
}

namespace {

// A file of the test's own, removed with it.
class temporary_file {
 public:
  explicit temporary_file(const std::string& text = "") {
    const int fd = mkstemp(path_.data());
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      ADD_FAILURE() << "no temporary file";
    }
    close(fd);
  }
  ~temporary_file() { unlink(path_.c_str()); }
  temporary_file(const temporary_file&) = delete;
  temporary_file& operator=(const temporary_file&) = delete;

  const std::string& path() const { return path_; }
  std::string text() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

 private:
  std::string path_ = "/tmp/arena-pty-XXXXXX";
};

constexpr const char* kQuitAnswers = "Hero\n1\n0\ny\n";

}  // namespace

// A script's answers, shown on a terminal: a plain transcript that stays
// readable there, with no escape byte and nothing erased.
class piped_answers_test : public pty_test {
 protected:
  piped_answers_test() { start_.input = answers_.path(); }
  temporary_file answers_{kQuitAnswers};
};

TEST_F(piped_answers_test, ShowATranscriptOnTheTerminal) {
  EXPECT_EQ(gameState(), "exit 0");
  outputWithin(milliseconds(50));
  EXPECT_EQ(screen_.find('\x1b'), std::string::npos) << screen_;
  EXPECT_EQ(screen_.rfind("Please input player's name: Please choose a job: 1 Swordsman, 2 Archer, "
                          "3 Mage\r\n\r\n\r\nSTAGE1\r\nYour opponent, a Level 1 Swordsman.\r\n"
                          "Press any key to continue . . . \r\n\r\n#####",
                          0),
            0U)
      << screen_;
  EXPECT_TRUE(screen_.ends_with("Are you sure to exit? Y/N\r\n")) << screen_;
}

// Answers typed at the terminal, the output saved to a file: the file gets
// the transcript, and resizes add nothing to it.
class saved_transcript_test : public pty_test {
 protected:
  saved_transcript_test() { start_.output = saved_.path(); }
  temporary_file saved_;
};

TEST_F(saved_transcript_test, ResizesAddNothingToTheFile) {
  // The same game with its answers piped, for comparison.
  temporary_file answers(kQuitAnswers);
  temporary_file piped;
  const pid_t reference = fork();
  ASSERT_GE(reference, 0);
  if (reference == 0) {
    redirect(answers.path(), STDIN_FILENO, O_RDONLY);
    redirect(piped.path(), STDOUT_FILENO, O_WRONLY | O_TRUNC);
    execl(ARENA_PROGRAM, ARENA_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_EQ(waitpid(reference, nullptr, 0), reference);

  for (const char* answer : {"Hero\r", "1\r", "0\r", "y\r"}) {
    std::this_thread::sleep_for(milliseconds(50));
    resize(30, 90);
    std::this_thread::sleep_for(milliseconds(20));
    resize(40, 100);
    type(answer);
  }
  EXPECT_EQ(gameState(), "exit 0");
  EXPECT_FALSE(piped.text().empty());
  EXPECT_EQ(saved_.text(), piped.text());
}

// "arena &": as a background cat would, the game writes its question
// plainly, and the kernel stops it at its read; fg makes a player, who gets
// the game's screen with the question drawn again. With tostop, the kernel
// stops it before it writes anything.
class background_start_test : public pty_test, public testing::WithParamInterface<bool> {
 protected:
  background_start_test() {
    start_.background = true;
    start_.tostop = GetParam();
  }
};

TEST_P(background_start_test, StopsAsABackgroundJobAndPlaysAfterFg) {
  const bool tostop = GetParam();
  EXPECT_EQ(gameState(), std::string("stopped by ") + strsignal(tostop ? SIGTTOU : SIGTTIN));
  const std::string background = outputWithin(milliseconds(100));
  EXPECT_EQ(background, tostop ? "" : "Please input player's name: ");
  EXPECT_TRUE(sameMode(mode(), initial_)) << "the game took the mode from the background";
  continueGame();
  ASSERT_TRUE(waitFor(kEnterScreen + (tostop ? "" : kClear) + "Please input player's name: "));
  answerToFirstPause();
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  type("0\r");
  ASSERT_TRUE(waitFor("Are you sure to exit? Y/N"));
  type("y\r");
  EXPECT_EQ(gameState(), "exit 0");
  termios found = initial_;
  EXPECT_TRUE(sameMode(mode(), found));
}

INSTANTIATE_TEST_SUITE_P(Tostop, background_start_test, testing::Bool());

// Started with SIGTTIN or SIGTTOU ignored, the game is stopped from the
// background only where the other one can still stop it. With both ignored,
// in the foreground (a new tmux window) it is a player all the same; in the
// background it writes its question plainly, and the read that the kernel
// refuses ends it with the read error, tostop or not. With one ignored, the
// other stops it as a background job, with the shell's description of the
// terminal left as it was, and fg makes a player.
struct stops_ignored_case {
  const char* name;
  // cppcheck-suppress unusedStructMember ; read through GetParam().
  bool ttin;  // SIGTTIN ignored.
  // cppcheck-suppress unusedStructMember ; read through GetParam().
  bool ttou;  // SIGTTOU ignored.
  bool background;
  bool tostop;
  int stoppedBy;  // The signal that stops the game in the background, or 0.
};

std::ostream& operator<<(std::ostream& out, const stops_ignored_case& c) { return out << c.name; }

class terminal_stops_ignored_test : public pty_test,
                                    public testing::WithParamInterface<stops_ignored_case> {
 protected:
  terminal_stops_ignored_test() {
    start_.ttinIgnored = GetParam().ttin;
    start_.ttouIgnored = GetParam().ttou;
    start_.background = GetParam().background;
    start_.tostop = GetParam().tostop;
  }

  // Whether the game's standard input, the description that it shares with
  // the shell, is non-blocking, from /proc.
  bool gameInputNonBlocking() const {
    for (const pid_t pid : processesInSession(shell_)) {
      if (pid == shell_) {
        continue;
      }
      std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/0");
      std::string field;
      while (info >> field) {
        if (field == "flags:") {
          std::string flags;
          info >> flags;
          return (std::stol(flags, nullptr, 8) & O_NONBLOCK) != 0;
        }
      }
    }
    ADD_FAILURE() << "the game's input is not to be seen";
    return true;
  }
};

TEST_P(terminal_stops_ignored_test, StopOnlyWhereTheKernelCanStopThem) {
  const stops_ignored_case& c = GetParam();
  if (c.background && c.stoppedBy == 0) {
    EXPECT_EQ(gameState(), "exit 1");
    EXPECT_EQ(outputWithin(milliseconds(50)),
              "Please input player's name: \r\narena: read error: Input/output error\r\n");
    EXPECT_TRUE(sameMode(mode(), initial_));
    return;
  }
  if (c.background) {
    EXPECT_EQ(gameState(), std::string("stopped by ") + strsignal(c.stoppedBy));
    EXPECT_FALSE(gameInputNonBlocking()) << "the shell's terminal was left non-blocking";
    EXPECT_EQ(outputWithin(milliseconds(50)), c.tostop ? "" : "Please input player's name: ");
    EXPECT_TRUE(sameMode(mode(), initial_)) << "the game took the mode from the background";
    continueGame();
  }
  ASSERT_TRUE(waitFor(kEnterScreen + (c.background && !c.tostop ? kClear : "") +
                      "Please input player's name: "));
  answerToFirstPause();
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  quitAtThePrompt();
}

INSTANTIATE_TEST_SUITE_P(
    Starts, terminal_stops_ignored_test,
    testing::Values(stops_ignored_case{"BothInTheForeground", true, true, false, false, 0},
                    stops_ignored_case{"BothInTheBackground", true, true, true, false, 0},
                    stops_ignored_case{"BothInTheBackgroundWithTostop", true, true, true, true, 0},
                    stops_ignored_case{"TtouInTheBackground", false, true, true, false, SIGTTIN},
                    stops_ignored_case{"TtinInTheBackgroundWithTostop", true, false, true, true,
                                       SIGTTOU}),
    [](const testing::TestParamInfo<stops_ignored_case>& row) { return row.param.name; });

TEST_F(pty_test, BgAfterCtrlZDrawsNothingUntilFg) {
  startToFirstPause();
  type("\x1a");
  EXPECT_EQ(gameState(), std::string("stopped by ") + strsignal(SIGTSTP));
  ASSERT_TRUE(waitFor(kLeaveScreen));
  continueInBackground();
  // Going on in the background, the game wants the terminal back for its
  // pause, and so stops as a background job that reads the terminal does.
  EXPECT_EQ(gameState(), std::string("stopped by ") + strsignal(SIGTTIN));
  EXPECT_EQ(outputWithin(milliseconds(100)), "");
  EXPECT_EQ(screen_.substr(mark_), "") << "the game drew from the background";
  EXPECT_TRUE(sameMode(mode(), initial_));
  continueGame();
  ASSERT_TRUE(waitFor(kEnterScreen + kClear + "STAGE1\r\nYour opponent, a Level 1 Swordsman.\r\n" +
                      kPausePrompt));
  ASSERT_TRUE(pauseHoldsTerminal());
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  quitAtThePrompt();
}

// Output suspended with Ctrl-S, the game blocked in its write: a signal from
// outside still ends it at once, by that signal, and the player's screen and
// mode come back.
class suspended_output_test : public pty_test, public testing::WithParamInterface<int> {
 protected:
  // Suspends the output at the first pause and has the game draw more than
  // the terminal then holds.
  void suspendTheOutput() {
    startToFirstPause();
    type("\x13");  // Ctrl-S.
    std::this_thread::sleep_for(milliseconds(50));
    for (int i = 0; i < 20; ++i) {
      type("x9\r");  // Screens to draw, more than the terminal holds while suspended.
    }
    std::this_thread::sleep_for(milliseconds(200));
  }
};

TEST_P(suspended_output_test, ASignalStillEndsTheGame) {
  suspendTheOutput();
  const auto sent = steady_clock::now();
  ASSERT_TRUE(signalGame(GetParam()));
  EXPECT_EQ(gameState(), std::string("killed by ") + strsignal(GetParam()));
  RecordProperty("ended_after_us",
                 std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(
                                    steady_clock::now() - sent)
                                    .count()));
  EXPECT_TRUE(waitFor(kLeaveScreen));
  EXPECT_TRUE(sameMode(mode(), initial_));
}

INSTANTIATE_TEST_SUITE_P(Signals, suspended_output_test, testing::Values(SIGTERM, SIGHUP, SIGINT));

// The same for a game that cannot open its terminal anew by name: another
// user's, on the test's pseudo-terminal, which only its owner and group may
// open. The leave goes out through the game's own descriptor; a second
// signal on the way changes nothing.
class unreopenable_terminal_test : public suspended_output_test {
 protected:
  unreopenable_terminal_test() { start_.user = 65534; }  // nobody

  void SetUp() override {
    if (geteuid() != 0) {
      GTEST_SKIP() << "only root can play as another user";
    }
    if (!userMayRun(start_.user, ARENA_PROGRAM)) {
      GTEST_SKIP() << "user " << start_.user << " cannot run " << ARENA_PROGRAM
                   << " here (a folder on the way, its access list or its file system"
                   << " keeps that user out)";
    }
    suspended_output_test::SetUp();
  }

  // Whether the user can run the program, asked by running it as that user:
  // mode bits alone miss access lists and file systems such as FUSE that
  // refuse other users whatever the bits say.
  static bool userMayRun(uid_t user, const char* program) {
    const pid_t pid = fork();
    if (pid < 0) {
      return false;
    }
    if (pid == 0) {
      const int nothing = open("/dev/null", O_RDWR);
      if (nothing < 0 || dup2(nothing, STDIN_FILENO) < 0 || dup2(nothing, STDOUT_FILENO) < 0 ||
          dup2(nothing, STDERR_FILENO) < 0 || setgroups(0, nullptr) != 0 || setgid(user) != 0 ||
          setuid(user) != 0) {
        _exit(125);
      }
      execl(program, program, "--version", static_cast<char*>(nullptr));
      _exit(126);
    }
    int status = 0;
    const auto deadline = steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
      }
      std::this_thread::sleep_for(milliseconds(10));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

TEST_P(unreopenable_terminal_test, ASignalStillEndsTheGame) {
  struct stat terminal {};
  ASSERT_EQ(stat(ptsname(master_), &terminal), 0);
  ASSERT_EQ(terminal.st_mode & (S_IROTH | S_IWOTH), 0U) << "anyone may open the terminal";
  suspendTheOutput();
  const auto sent = steady_clock::now();
  ASSERT_TRUE(signalGame(GetParam()));
  signalGame(GetParam());
  EXPECT_EQ(gameState(), std::string("killed by ") + strsignal(GetParam()));
  RecordProperty("ended_after_us",
                 std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(
                                    steady_clock::now() - sent)
                                    .count()));
  EXPECT_TRUE(waitFor(kLeaveScreen));
  EXPECT_TRUE(sameMode(mode(), initial_));
}

INSTANTIATE_TEST_SUITE_P(Signals, unreopenable_terminal_test, testing::Values(SIGTERM, SIGINT));

// With room for only a few descriptors the game does without its wake pipe:
// a resize still draws the screen again, and never kills the game.
class few_descriptors_test : public pty_test, public testing::WithParamInterface<rlim_t> {
 protected:
  few_descriptors_test() { start_.openFiles = GetParam(); }
};

TEST_P(few_descriptors_test, AResizeStillRedraws) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs descriptors of its own";
#endif
  resizeAndQuit();
}

INSTANTIATE_TEST_SUITE_P(Limits, few_descriptors_test, testing::Values(5, 6, 7));

// A name from a file of answers that someone else wrote: on the terminal its
// control characters are shown as "?", and none of them reaches the
// terminal to set its title, fill its clipboard, leave or clear its screen,
// or make it type an answer of its own.
class hostile_name_test : public pty_test {
 protected:
  hostile_name_test() { start_.input = answers_.path(); }
  temporary_file answers_{
      "X\x1b]0;PWNED\a\x1b[6n\x1b]52;c;ZWNobyBwd25lZA==\a\x1b[?1049l\x1b[2J"
      "\n1\n0\ny\n"};
};

TEST_F(hostile_name_test, IsShownVisiblyAndDrivesNothing) {
  EXPECT_EQ(gameState(), "exit 0");
  outputWithin(milliseconds(50));
  EXPECT_EQ(screen_.find('\x1b'), std::string::npos) << screen_;
  EXPECT_EQ(screen_.find('\a'), std::string::npos) << screen_;
  EXPECT_NE(screen_.find("# PlayerX?]0;PWNED??[6n?]52;c;ZWNobyBwd25lZA==??[?1049l?[2J   LV."),
            std::string::npos)
      << screen_;
}

// A name of raw 8-bit controls (CSI, OSC 52 to fill the clipboard, ST), ESC,
// BEL, the controls that reorder a line and bytes that are no UTF-8, beside
// one that is all letters the terminal shows as they are.
struct shown_name {
  const char* label;
  std::string name;
  std::string shown;  // The name as the status screen shows it, with its padding.
};

void PrintTo(const shown_name& c, std::ostream* out) { *out << c.label; }

const shown_name kShownNames[] = {
    {"hostile",
     "X\x9b"
     "2J\x9d"
     "52;c;QQ==\aY\x9c\x1b[2J\xe2\x80\xae\xe2\x81\xa6\xe2\x80\x8f\xd8\x9c\xff\xe5\x8bZ",
     "X?2J?52;c;QQ==?Y??[2J???????Z"},
    {"override and bad bytes, padded",
     "\xe2\x80\xae"
     "ab\x9b\xff",
     "     ?ab??"},
    {"letters", "Zo\xc3\xab\xe5\x8b\x87\xf0\x9f\x91\x8d",
     "   Zo\xc3\xab\xe5\x8b\x87\xf0\x9f\x91\x8d"},
};

// What the game put on the terminal, its own screen controls taken out,
// holds only printable ASCII and line ends around the name as it is shown.
void expectNothingButTextAround(std::string screen, const std::string& shown) {
  for (const std::string& own : {kEnterScreen, kLeaveScreen, kClear}) {
    for (std::size_t at = screen.find(own); at != std::string::npos; at = screen.find(own, at)) {
      screen.erase(at, own.size());
    }
  }
  const std::string nameLine = "# Player" + shown + "   LV.";
  const std::size_t at = screen.find(nameLine);
  ASSERT_NE(at, std::string::npos) << screen;
  screen.erase(at, nameLine.size());
  for (std::size_t i = 0; i < screen.size(); ++i) {
    const auto byte = static_cast<unsigned char>(screen[i]);
    ASSERT_TRUE((byte >= 0x20 && byte < 0x7f) || byte == '\r' || byte == '\n')
        << "byte " << std::hex << static_cast<unsigned>(byte) << " at " << std::dec << i << " of\n"
        << screen;
  }
}

// Such a name from a file of answers, as a replay of a results file that
// someone sent gives it: the transcript on the terminal shows it by the
// game's rule.
class shown_name_from_a_file_test : public pty_test,
                                    public testing::WithParamInterface<shown_name> {
 protected:
  shown_name_from_a_file_test() { start_.input = answers_.path(); }
  temporary_file answers_{GetParam().name + "\n1\n0\ny\n"};
};

TEST_P(shown_name_from_a_file_test, PutsNothingOnTheTerminalThatDrivesOrReordersIt) {
  EXPECT_EQ(gameState(), "exit 0");
  outputWithin(milliseconds(50));
  expectNothingButTextAround(screen_, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Names, shown_name_from_a_file_test, testing::ValuesIn(kShownNames));

// The same name typed at the terminal, whose own echo shows what was typed:
// the game's screens after it show the name by the game's rule.
class shown_name_typed_test : public pty_test, public testing::WithParamInterface<shown_name> {};

TEST_P(shown_name_typed_test, PutsNothingOnTheTerminalThatDrivesOrReordersIt) {
  ASSERT_TRUE(waitFor("Please input player's name: "));
  type(GetParam().name + "\r");
  ASSERT_TRUE(waitFor("3 Mage"));
  type("1\r");
  ASSERT_TRUE(waitFor("1\r\n"));  // The echo of the job's answer: the game's screens follow.
  const std::size_t gameFrom = mark_;
  ASSERT_TRUE(waitFor(kPausePrompt));
  ASSERT_TRUE(pauseHoldsTerminal());
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  expectNothingButTextAround(screen_.substr(gameFrom), GetParam().shown);
  quitAtThePrompt();
}

INSTANTIATE_TEST_SUITE_P(Names, shown_name_typed_test, testing::ValuesIn(kShownNames));

// A terminal whose character set is not UTF-8 (an xterm under LANG=C takes
// 0x9D as OSC and 0x9C as ST) gets no byte from 0x80 up: each character
// outside ASCII is a "?" for each column it takes, so the frame keeps its
// padding. The locale is read as the C library reads it; a locale that is
// named but not installed says its set by its name.
struct charset_case {
  const char* label;
  std::vector<std::string> locale;
  std::string name;
  std::string shown;  // The name as the status screen shows it, with its padding.
};

void PrintTo(const charset_case& c, std::ostream* out) { *out << c.label; }

const std::string kTitleName =
    "He\xc3\x9d"
    "0;title-from-name\xc3\x9c"
    "ro";
const std::string kLetters =
    "Zo\xc3\xab\xe6\x9d\x8e\xf0\x9f\x91\x8d"
    "e\xcc\x81";

const charset_case kCharsetCases[] = {
    {"LANG=C, letters", {"LANG=C"}, kLetters, "  Zo?????e"},
    {"LANG=C, OSC and ST in letters", {"LANG=C"}, kTitleName, "He?0;title-from-name?ro"},
    {"LANG=C, ASCII", {"LANG=C"}, "Hero", "      Hero"},
    {"LANG=POSIX", {"LANG=POSIX"}, kLetters, "  Zo?????e"},
    {"no locale at all", {"LANG"}, kLetters, "  Zo?????e"},
    {"LC_ALL=C over a UTF-8 LANG", {"LC_ALL=C"}, kLetters, "  Zo?????e"},
    {"LC_CTYPE=C over a UTF-8 LANG", {"LC_CTYPE=C"}, kLetters, "  Zo?????e"},
    {"an 8-bit locale not installed", {"LANG=xx_YY.ISO-8859-1"}, kLetters, "  Zo?????e"},
};

const charset_case kUtf8Cases[] = {
    {"LANG=C.UTF-8", {}, kLetters, "  " + kLetters},
    {"LANG=C.UTF-8, OSC and ST in letters", {}, kTitleName, kTitleName},
    {"LC_ALL=C.UTF-8 over LANG=C", {"LANG=C", "LC_ALL=C.UTF-8"}, kLetters, "  " + kLetters},
    {"LC_CTYPE=C.utf8 over LANG=C", {"LANG=C", "LC_CTYPE=C.utf8"}, kLetters, "  " + kLetters},
    {"a UTF-8 locale not installed", {"LANG=xx_YY.UTF-8"}, kLetters, "  " + kLetters},
};

class charset_test : public pty_test, public testing::WithParamInterface<charset_case> {
 protected:
  charset_test() {
    start_.input = answers_.path();
    start_.locale = GetParam().locale;
  }
  temporary_file answers_{GetParam().name + "\n1\n0\ny\n"};
};

TEST_P(charset_test, AtATerminalThatIsNotUtf8NoByteFrom0x80Up) {
  EXPECT_EQ(gameState(), "exit 0");
  outputWithin(milliseconds(50));
  expectNothingButTextAround(screen_, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Locales, charset_test, testing::ValuesIn(kCharsetCases));

// At a UTF-8 terminal the same names are shown as they are.
using utf8_charset_test = charset_test;

TEST_P(utf8_charset_test, AtAUtf8TerminalANameIsShownAsItIs) {
  EXPECT_EQ(gameState(), "exit 0");
  outputWithin(milliseconds(50));
  EXPECT_NE(screen_.find("# Player" + GetParam().shown + "   LV."), std::string::npos) << screen_;
}

INSTANTIATE_TEST_SUITE_P(Locales, utf8_charset_test, testing::ValuesIn(kUtf8Cases));

// A terminal that another program left non-blocking: every read and every
// pause waits in poll, and the game plays as on any other terminal.
class non_blocking_terminal_test : public pty_test {
 protected:
  non_blocking_terminal_test() { start_.nonBlocking = true; }
};

namespace {

// The processor time a process has used so far, in clock ticks, from /proc.
long cpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long user = 0;
  long system = 0;
  for (int i = 3; i < 14 && fields >> field; ++i) {
  }
  fields >> user >> system;
  return user + system;
}

}  // namespace

TEST_F(non_blocking_terminal_test, PlaysAndPausesAsUsual) {
  startToFirstPause();
  const long before = cpuTicks(game());
  EXPECT_EQ(outputWithin(milliseconds(300)), "") << "the pause did not wait";
  EXPECT_LT(cpuTicks(game()) - before, 5) << "the pause spins instead of waiting";
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  quitAtThePrompt();
}

// Waiting costs nothing: two seconds at a pause and at a question take
// almost no processor time.
TEST_F(pty_test, WaitingAtAPauseAndAtAQuestionCostsNothing) {
  startToFirstPause();
  const long atThePause = cpuTicks(game());
  EXPECT_EQ(outputWithin(milliseconds(2000)), "") << "the pause did not wait";
  EXPECT_LT(cpuTicks(game()) - atThePause, 5) << "the pause spins instead of waiting";
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  const long atTheQuestion = cpuTicks(game());
  EXPECT_EQ(outputWithin(milliseconds(2000)), "");
  EXPECT_LT(cpuTicks(game()) - atTheQuestion, 5) << "the question spins instead of waiting";
  quitAtThePrompt();
}

// A stop from outside that the game cannot see coming (SIGSTOP), at a pause,
// while the shell puts its own mode back on the terminal: after fg the game
// takes its screen and its key mode again, and the pause takes a key
// without Enter.
TEST_F(pty_test, AStopFromOutsideAtAPauseTakesKeyModeAgainAfterFg) {
  startToFirstPause();
  ASSERT_TRUE(signalGame(SIGSTOP));
  EXPECT_EQ(gameState(), std::string("stopped by ") + strsignal(SIGSTOP));
  ASSERT_EQ(tcsetattr(master_, TCSANOW, &initial_), 0);
  continueGame();
  ASSERT_TRUE(waitFor(kLeaveScreen + kEnterScreen + kClear +
                      "STAGE1\r\nYour opponent, a Level 1 Swordsman.\r\n" + kPausePrompt));
  ASSERT_TRUE(pauseHoldsTerminal()) << "no key mode after fg";
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  quitAtThePrompt();
}

// Input on one terminal, output on another: no player, so the output
// terminal gets a plain transcript and the input terminal nothing but the
// echo of what is typed. A signal leaves both as they were.
class two_terminals_test : public pty_test {
 protected:
  two_terminals_test() {
    EXPECT_EQ(openpty(&otherMaster_, &otherTerminal_, nullptr, nullptr, nullptr), 0);
    fcntl(otherMaster_, F_SETFL, O_NONBLOCK);
    start_.output = ptsname(otherMaster_);
  }
  ~two_terminals_test() override {
    close(otherMaster_);
    close(otherTerminal_);
  }

  // What the output terminal has shown, once the text has come.
  std::string shownThereOnce(const std::string& text) {
    const auto deadline = steady_clock::now() + kPatience;
    while (there_.find(text) == std::string::npos && steady_clock::now() < deadline) {
      pollfd ready{otherMaster_, POLLIN, 0};
      if (poll(&ready, 1, 50) == 1) {
        char buffer[4096];
        const ssize_t got = read(otherMaster_, buffer, sizeof buffer);
        there_.append(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
      }
    }
    return there_;
  }

  int otherMaster_ = -1;
  int otherTerminal_ = -1;
  std::string there_;
};

TEST_F(two_terminals_test, GetAPlainTranscriptAndAreLeftAsTheyWere) {
  termios other{};
  ASSERT_EQ(tcgetattr(otherMaster_, &other), 0);
  ASSERT_NE(shownThereOnce("Please input player's name: ").find("name: "), std::string::npos);
  type("Hero\r");
  shownThereOnce("3 Mage");
  type("1\r");
  // The pause waits for nothing: the command prompt follows at once.
  const std::string shown = shownThereOnce("0 Exit Game\r\n");
  ASSERT_NE(shown.find("0 Exit Game\r\n"), std::string::npos) << shown;
  ASSERT_TRUE(signalGame(SIGTERM));
  EXPECT_EQ(gameState(), std::string("killed by ") + strsignal(SIGTERM));
  EXPECT_EQ(shown.find('\x1b'), std::string::npos) << "an escape sequence on the output terminal";
  EXPECT_EQ(outputWithin(milliseconds(50)).find('\x1b'), std::string::npos);
  EXPECT_EQ(screen_.find('\x1b'), std::string::npos) << "the input terminal got " << screen_;
  EXPECT_TRUE(sameMode(mode(), initial_));
  termios now{};
  ASSERT_EQ(tcgetattr(otherMaster_, &now), 0);
  EXPECT_TRUE(sameMode(now, other));
}

// Input from another terminal, output to the controlling one by its name:
// no player either, though the output is the controlling terminal.
class input_from_another_terminal_test : public two_terminals_test {
 protected:
  input_from_another_terminal_test() {
    start_.input = start_.output;
    start_.output = "/dev/tty";
  }
};

TEST_F(input_from_another_terminal_test, GetsAPlainTranscript) {
  ASSERT_TRUE(waitFor("Please input player's name: "));
  ASSERT_EQ(write(otherMaster_, "Hero\r1\r", 8), 8);
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  ASSERT_TRUE(signalGame(SIGTERM));
  EXPECT_EQ(gameState(), std::string("killed by ") + strsignal(SIGTERM));
  outputWithin(milliseconds(50));
  EXPECT_EQ(screen_.find('\x1b'), std::string::npos) << "the game drew as for a player";
  EXPECT_TRUE(sameMode(mode(), initial_));
}

// "(sh -c 'arena </dev/tty' &)": the game in the background of its terminal,
// in an orphaned group, which no stop can reach. It is no player: it writes
// its question once, plainly, and its first read fails at once, ending the
// game with the read error and status 1, with no time spent waiting. With
// tostop its first write is refused instead: nothing reaches the terminal,
// not even the error, and the status is 1.
// A game started in an orphaned group; its pid comes from the shell's part.
class orphan_fixture : public pty_test {
 protected:
  orphan_fixture() { start_.orphaned = true; }

  // The game's pid, from the shell's part.
  pid_t orphan() {
    pid_t game = -1;
    pollfd ready{status_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(kPatience.count())) != 1 ||
        read(status_, &game, sizeof game) != sizeof game) {
      return -1;
    }
    return game;
  }
};

class orphaned_game_test : public orphan_fixture, public testing::WithParamInterface<bool> {
 protected:
  orphaned_game_test() {
    start_.background = true;
    start_.tostop = GetParam();
  }
};

TEST_P(orphaned_game_test, EndsAtOnceWhenTheTerminalRefusesIt) {
  const bool tostop = GetParam();
  const pid_t game = orphan();
  ASSERT_GT(game, 0);
  if (!tostop) {
    ASSERT_TRUE(waitFor("Please input player's name: "));
  }
  const auto asked = steady_clock::now();  // The game reads right after its question.
  int status = 0;
  rusage used{};
  ASSERT_EQ(wait4(game, &status, 0, &used), game);
  const auto ended =
      std::chrono::duration_cast<std::chrono::microseconds>(steady_clock::now() - asked);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  outputWithin(milliseconds(50));
  EXPECT_EQ(screen_, tostop ? ""
                            : "Please input player's name: \r\n"
                              "arena: read error: Input/output error\r\n");
  const long cpuMicroseconds = (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1000000L +
                               used.ru_utime.tv_usec + used.ru_stime.tv_usec;
  EXPECT_LT(cpuMicroseconds, 50000) << "the game spent processor time waiting";
  RecordProperty("ended_after_question_us", std::to_string(ended.count()));
  RecordProperty("cpu_us", std::to_string(cpuMicroseconds));
  EXPECT_TRUE(sameMode(mode(), initial_));
}

INSTANTIATE_TEST_SUITE_P(Tostop, orphaned_game_test, testing::Bool());

// Orphaned while its group is still the terminal's foreground, for as long
// as the shell has not yet taken the terminal back: no stop can come, and
// the shell may take the terminal without one, so the game is no player
// even there. It plays a plain transcript, in the terminal's own mode.
class orphaned_in_the_foreground_test : public orphan_fixture {};

TEST_F(orphaned_in_the_foreground_test, PlaysAPlainTranscript) {
  const pid_t game = orphan();
  ASSERT_GT(game, 0);
  ASSERT_TRUE(waitFor("Please input player's name: "));
  type("Hero\r");
  ASSERT_TRUE(waitFor("3 Mage"));
  type("1\r");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  type("0\r");
  ASSERT_TRUE(waitFor("Are you sure to exit? Y/N"));
  type("y\r");
  int status = 0;
  ASSERT_EQ(waitpid(game, &status, 0), game);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  outputWithin(milliseconds(50));
  EXPECT_EQ(screen_.find('\x1b'), std::string::npos) << "the game drew as for a player";
  EXPECT_TRUE(sameMode(mode(), initial_));
}

// The terminal opened anew as /dev/tty, for input or for output: still the
// one terminal of a player, though /dev/tty is a device of its own.
class controlling_terminal_by_name_test : public pty_test,
                                          public testing::WithParamInterface<bool> {
 protected:
  controlling_terminal_by_name_test() { (GetParam() ? start_.input : start_.output) = "/dev/tty"; }
};

TEST_P(controlling_terminal_by_name_test, MakesAPlayer) {
  ASSERT_TRUE(waitFor(kEnterScreen + "Please input player's name: "));
  answerToFirstPause();
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  quitAtThePrompt();
}

INSTANTIATE_TEST_SUITE_P(Input, controlling_terminal_by_name_test, testing::Bool());

namespace {

// The game held under ptrace and let go one system call stop at a time, an
// entry or an exit; every signal that comes to it is passed on. The game is
// the test's descendant, as ptrace wants where it is allowed at all.
class syscall_stepper {
 public:
  // Stops the game where it is.
  explicit syscall_stepper(pid_t game) : game_(game) {
    attached_ = ptrace(PTRACE_SEIZE, game, nullptr, PTRACE_O_TRACESYSGOOD) == 0 &&
                ptrace(PTRACE_INTERRUPT, game, nullptr, nullptr) == 0 && stopped();
  }
  // Lets the game go on by itself.
  ~syscall_stepper() {
    if (attached_ && !ended_) {
      ptrace(PTRACE_DETACH, game_, nullptr, signal_);
    }
  }
  syscall_stepper(const syscall_stepper&) = delete;
  syscall_stepper& operator=(const syscall_stepper&) = delete;

  bool attached() const { return attached_; }

  // To the next system call stop; false once the game has ended.
  bool step() {
    for (;;) {
      if (ptrace(PTRACE_SYSCALL, game_, nullptr, signal_) != 0) {
        return false;
      }
      signal_ = 0;
      if (!stopped()) {
        return false;
      }
      if (syscallStop_) {
        return true;
      }
    }
  }

  // At an entry: the call's number and its arguments.
  bool atEntry(long number) const {
    __ptrace_syscall_info info{};
    return ptrace(PTRACE_GET_SYSCALL_INFO, game_, sizeof info, &info) > 0 &&
           info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == static_cast<__uint64_t>(number);
  }
  // At the entry of a wait with no end: ppoll with no time limit, or poll
  // with a negative one.
  bool atWaitWithoutEnd() const {
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, game_, sizeof info, &info) <= 0 ||
        info.op != PTRACE_SYSCALL_INFO_ENTRY) {
      return false;
    }
#ifdef SYS_poll
    if (info.entry.nr == SYS_poll) {
      return static_cast<int>(static_cast<std::uint32_t>(info.entry.args[2])) < 0;
    }
#endif
    return info.entry.nr == SYS_ppoll && info.entry.args[2] == 0;
  }
  bool atExit() const {
    __ptrace_syscall_info info{};
    return ptrace(PTRACE_GET_SYSCALL_INFO, game_, sizeof info, &info) > 0 &&
           info.op == PTRACE_SYSCALL_INFO_EXIT;
  }

 private:
  // Waits for the next stop of the game: a system call stop, the stop that
  // attaching asked for, or a signal to pass on.
  bool stopped() {
    int status = 0;
    if (waitpid(game_, &status, __WALL) != game_ || !WIFSTOPPED(status)) {
      ended_ = true;
      return false;
    }
    syscallStop_ = WSTOPSIG(status) == (SIGTRAP | 0x80);
    if (!syscallStop_ && (status >> 16) != PTRACE_EVENT_STOP) {
      signal_ = WSTOPSIG(status);
    }
    return true;
  }

  pid_t game_;
  bool attached_ = false;
  bool ended_ = false;
  bool syscallStop_ = false;
  int signal_ = 0;  // To pass on when the game goes on.
};

// Whether the process has the signal waiting, as /proc shows it.
bool hasWaiting(pid_t pid, int sig) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const unsigned long long bit = 1ULL << (sig - 1);
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
      if ((std::stoull(line.substr(7), nullptr, 16) & bit) != 0) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// The game stepped through its system calls, with few descriptors, so that
// no wake pipe could help (but where the address sanitizer needs some of
// its own).
class stepped_test : public pty_test {
 protected:
  stepped_test() {
#if !defined(__SANITIZE_ADDRESS__)
    start_.openFiles = 5;
#endif
  }

  // Reads everything that the game has written so far.
  void readAll() {
    while (readSome(milliseconds(0))) {
    }
    mark_ = screen_.size();
  }
};

// A resize that comes at any one step of the game between two waits, even
// the very last before it waits again, draws the screen again: a resize is
// never lost.
TEST_F(stepped_test, AResizeAtAnyStepIsDrawn) {
  startToFirstPause();
  if (!seesSystemCalls()) {
    GTEST_SKIP() << "the game's system calls are hidden (ptrace is denied here)";
  }
  const std::string redrawn =
      kClear + "STAGE1\r\nYour opponent, a Level 1 Swordsman.\r\n" + kPausePrompt;
  bool covered = false;
  for (int step = 1; step < 100 && !covered; ++step) {
    SCOPED_TRACE("the second resize at step " + std::to_string(step));
    {
      syscall_stepper stepper(game());
      ASSERT_TRUE(stepper.attached());
      resize(static_cast<unsigned short>(30 + step % 2), 90);
      bool drew = false;
      covered = true;
      for (int at = 1;; ++at) {
        ASSERT_TRUE(stepper.step());
        if (at == step) {
          readAll();
          resize(40, static_cast<unsigned short>(100 + step % 2));
          covered = false;
        }
        drew = drew || stepper.atEntry(SYS_write);
        if (drew && stepper.atWaitWithoutEnd()) {
          break;  // Back at its wait.
        }
      }
    }
    if (!covered) {
      ASSERT_TRUE(waitFor(redrawn)) << "the second resize was lost";
    }
  }
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  quitAtThePrompt();
}

// Two Ctrl-C keys, the second right after the player's mode is back while
// the first gives the terminal back, at a terminal slow to show what it gets
// (more is waiting than its line discipline holds): the second Ctrl-C drops
// what the terminal has not shown, but the game's screen is still left.
TEST_F(pty_test, ASecondCtrlCRightAfterTheModeIsBackStillLeavesTheScreen) {
  startToFirstPause();
  if (!seesSystemCalls()) {
    GTEST_SKIP() << "the game's system calls are hidden (ptrace is denied here)";
  }
  const pid_t player = game();
  bool second = false;
  {
    syscall_stepper stepper(player);
    ASSERT_TRUE(stepper.attached());
    const int other = open(ptsname(master_), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    const std::string unshown(8192, '.');  // Another program's output, not shown yet.
    ASSERT_GT(write(other, unshown.data(), unshown.size()), 4096);
    close(other);
    type("\x03");
    while (!second && stepper.step()) {
      if (stepper.atExit() && sameMode(mode(), initial_)) {
        type("\x03");
        const auto deadline = steady_clock::now() + kPatience;
        while (!hasWaiting(player, SIGINT) && steady_clock::now() < deadline) {
          std::this_thread::sleep_for(milliseconds(1));
        }
        second = true;
      }
    }
  }
  ASSERT_TRUE(second) << "the player's mode never came back";
  EXPECT_EQ(gameState(), std::string("killed by ") + strsignal(SIGINT));
  outputWithin(milliseconds(100));
  const std::size_t left = screen_.rfind(kLeaveScreen);
  ASSERT_NE(left, std::string::npos) << "the game's screen was never left";
  EXPECT_EQ(screen_.find(kEnterScreen, left), std::string::npos);
  EXPECT_TRUE(sameMode(mode(), initial_));
}

// A key that another reader of the terminal takes between the pause's wait
// and its read: the read finds nothing, which is no error, and the pause
// waits on for a key of its own.
TEST_F(stepped_test, AKeyThatAnotherReaderTakesFirstLeavesThePauseWaiting) {
  startToFirstPause();
  if (!seesSystemCalls()) {
    GTEST_SKIP() << "the game's system calls are hidden (ptrace is denied here)";
  }
  const int other = open(ptsname(master_), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  {
    syscall_stepper stepper(game());
    ASSERT_TRUE(stepper.attached());
    type("x");
    bool taken = false;
    while (!taken && stepper.step()) {
      if (stepper.atEntry(SYS_read)) {
        char key = 0;
        const auto deadline = steady_clock::now() + kPatience;
        while (read(other, &key, 1) != 1 && steady_clock::now() < deadline) {
          std::this_thread::sleep_for(milliseconds(1));
        }
        taken = key == 'x';
      }
    }
    ASSERT_TRUE(taken) << "the other reader found no key";
  }
  close(other);
  EXPECT_EQ(outputWithin(milliseconds(200)), "") << "the pause ended without a key";
  pollfd ready{status_, POLLIN, 0};
  EXPECT_EQ(poll(&ready, 1, 0), 0) << "the game ended: " << gameState();
  type("y");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  quitAtThePrompt();
}

namespace {

// The lines of the screen now shown: from the last clear to what was last read.
std::vector<std::string> linesSinceTheLastClear(const std::string& screen) {
  const std::size_t cleared = screen.rfind(kClear);
  std::vector<std::string> lines;
  std::istringstream shown(
      screen.substr(cleared == std::string::npos ? 0 : cleared + kClear.size()));
  for (std::string line; std::getline(shown, line);) {
    lines.push_back(line);
  }
  return lines;
}

// A terminal 80 columns wide and as many rows as the parameter says, where
// the seeded game 1 plays the issue's turn: a leap attack that levels Hero
// up, whose screen is 28 lines with the command's echo.
class terminal_rows_test : public pty_test, public testing::WithParamInterface<unsigned short> {
 protected:
  terminal_rows_test() {
    start_.size = winsize{GetParam(), 80, 0, 0};
    start_.arguments = {"--seed", "1"};
  }
};

// A default terminal window: 80 by 24.
class short_terminal_test : public pty_test {
 protected:
  short_terminal_test() { start_.size = winsize{24, 80, 0, 0}; }
};

}  // namespace

// The alternate screen keeps no scroll-back: a terminal shorter than a
// whole turn's 32 rows gets none, so the top of a screen taller than the
// terminal (the status screen's HP line) scrolls into the terminal's own
// scroll-back, where the player can reach it, and at the end nothing is
// written again. A terminal of 32 rows holds the whole screen in the
// alternate one.
TEST_P(terminal_rows_test, TheTopOfATallScreenStaysWithinReach) {
  const unsigned short rows = GetParam();
  const bool alternate = rows >= 32;
  startToFirstPause();
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  type("2\r");
  for (const char* pausedAfter : {"Hero obtained 75 experience.", "MP has recovered to 70"}) {
    ASSERT_TRUE(waitFor(pausedAfter));
    ASSERT_TRUE(waitFor(kPausePrompt));
    type("x");
  }
  // The fourth pause.
  ASSERT_TRUE(waitFor("Warrior obtained 12 experience."));
  ASSERT_TRUE(waitFor(kPausePrompt));
  EXPECT_EQ(screen_.find(kEnterScreen) != std::string::npos, alternate) << screen_;
  const std::vector<std::string> lines = linesSinceTheLastClear(screen_);
  const auto hp = std::find_if(lines.begin(), lines.end(),
                               [](const std::string& line) { return line.starts_with("# HP "); });
  ASSERT_NE(hp, lines.end());
  ASSERT_EQ(lines.size(), 28U) << "not the tall screen";
  if (lines.size() > rows) {
    // Off the top of the terminal: only a scroll-back keeps it.
    EXPECT_FALSE(alternate);
    EXPECT_LT(hp - lines.begin(), static_cast<long>(lines.size() - rows));
  }
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  const std::size_t beforeTheEnd = screen_.size();
  quitAtThePrompt();
  outputWithin(milliseconds(50));
  const std::string atTheEnd = screen_.substr(beforeTheEnd);
  EXPECT_EQ(atTheEnd.find("#####") != std::string::npos, alternate)
      << "the last screen was written again on the player's own screen, or not on leaving the "
         "game's: "
      << atTheEnd;
}

INSTANTIATE_TEST_SUITE_P(Rows, terminal_rows_test, testing::Values(24, 31, 32));

// A resize across a whole turn's height: a terminal that grows to it
// enters the alternate screen, one that shrinks below it leaves it, and
// each time the screen is drawn again whole; the game then ends on the
// player's own screen, with nothing more to leave.
TEST_F(short_terminal_test, AResizeAcrossAWholeTurnsHeightEntersOrLeavesTheGamesScreen) {
  startToFirstPause();
  EXPECT_EQ(screen_.find(kEnterScreen), std::string::npos) << screen_;
  resize(32, 80);
  ASSERT_TRUE(waitFor(kEnterScreen + kClear + "STAGE1\r\nYour opponent, a Level 1 Swordsman.\r\n" +
                      kPausePrompt));
  EXPECT_TRUE(pauseHoldsTerminal());
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  resize(31, 80);
  ASSERT_TRUE(waitFor(kLeaveScreen + kClear + "#####"));
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  quitAtThePrompt();
  outputWithin(milliseconds(50));
  EXPECT_EQ(screen_.find(kLeaveScreen, mark_), std::string::npos) << screen_.substr(mark_);
}

namespace {

// How a terminal's size is told before the game: one plain line on
// standard error (here the terminal itself), before anything is drawn.
struct size_told {
  unsigned short rows;
  unsigned short columns;
  // cppcheck-suppress unusedStructMember ; read through GetParam().
  const char* told;  // What comes before the name's question.
};

void PrintTo(const size_told& size, std::ostream* out) {
  *out << size.columns << " by " << size.rows;
}

class size_told_test : public pty_test, public testing::WithParamInterface<size_told> {
 protected:
  size_told_test() { start_.size = winsize{GetParam().rows, GetParam().columns, 0, 0}; }
};

}  // namespace

TEST_P(size_told_test, BeforeAnythingIsDrawnAndTheGameGoesOn) {
  startToFirstPause();
  EXPECT_EQ(screen_.rfind(std::string(GetParam().told) + "Please input player's name: ", 0), 0U)
      << screen_;
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  quitAtThePrompt();
  EXPECT_EQ(screen_.find("arena: this terminal", 1), std::string::npos) << "told twice";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, size_told_test,
    testing::Values(size_told{10, 60,
                              "arena: this terminal has 60 columns and 10 rows; the game needs "
                              "71 columns and 13 rows, and 80 by 32 for a whole turn\r\n"},
                    size_told{13, 71, ""},
                    size_told{32, 70,
                              "arena: this terminal has 70 columns and 32 rows; the game needs "
                              "71 columns and 13 rows, and 80 by 32 for a whole turn\r\n"}));

// On the player's own screen a stop and an ending signal give the mode back
// and write nothing (there is no screen to leave); after fg the screen is
// drawn again there, from the top, with no alternate screen.
TEST_F(short_terminal_test, AStopAndACtrlCOnThePlayersScreenGiveBackTheModeAlone) {
  startToFirstPause();
  type("\x1a");
  EXPECT_EQ(gameState(), std::string("stopped by ") + strsignal(SIGTSTP));
  EXPECT_TRUE(sameMode(mode(), initial_));
  EXPECT_EQ(outputWithin(milliseconds(50)), "") << "a stop wrote on the player's screen";
  continueGame();
  ASSERT_TRUE(waitFor(kClear + "STAGE1\r\nYour opponent, a Level 1 Swordsman.\r\n" + kPausePrompt));
  ASSERT_TRUE(pauseHoldsTerminal());
  type("\x03");
  EXPECT_EQ(gameState(), std::string("killed by ") + strsignal(SIGINT));
  EXPECT_TRUE(sameMode(mode(), initial_));
  outputWithin(milliseconds(50));
  EXPECT_EQ(screen_.find("\x1b[?1049"), std::string::npos) << screen_;
}

namespace {

// The transcript of a game whose answers come from a file, its output to a
// file, as a script plays it.
std::string transcriptOf(const std::vector<std::string>& arguments, const std::string& answers) {
  const temporary_file in(answers);
  const temporary_file out;
  const pid_t game = fork();
  if (game == 0) {
    redirect(in.path(), STDIN_FILENO, O_RDONLY);
    redirect(out.path(), STDOUT_FILENO, O_WRONLY | O_TRUNC);
    std::vector<char*> argv(arguments.size() + 2, nullptr);
    argv.front() = const_cast<char*>(ARENA_PROGRAM);
    std::transform(arguments.begin(), arguments.end(), argv.begin() + 1,
                   [](const std::string& argument) { return const_cast<char*>(argument.c_str()); });
    execv(ARENA_PROGRAM, argv.data());
    _exit(127);
  }
  int status = 0;
  if (game < 0 || waitpid(game, &status, 0) != game || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "the piped game failed, status " << status;
  }
  return out.text();
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

}  // namespace

// Answers typed ahead, at a terminal: every one is an answer, as piped in,
// and each pause still waits for a key pressed for it.
class typed_ahead_test : public pty_test {
 protected:
  typed_ahead_test() { start_.arguments = {"--seed", "1"}; }

  // The line that the hall of fame kept for the game.
  std::string kept() const {
    std::ifstream in(start_.home + "/state/arena/results");
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
};

TEST_F(typed_ahead_test, AllAtOnceAreReadAsPipedAnswersAndEachPauseWaitsForAKey) {
  const std::string answers = "Hero\n1\n2\n1\n0\ny\n";
  const std::size_t pauses = occurrences(transcriptOf(start_.arguments, answers), kPausePrompt);
  ASSERT_GE(pauses, 3U) << "the piped game no longer pauses between its answers";
  ASSERT_TRUE(waitFor("Please input player's name: "));
  std::string typed = answers;
  std::replace(typed.begin(), typed.end(), '\n', '\r');
  type(typed);
  for (std::size_t pause = 1; pause <= pauses; ++pause) {
    SCOPED_TRACE("pause " + std::to_string(pause));
    ASSERT_TRUE(waitFor(kPausePrompt));
    EXPECT_EQ(outputWithin(milliseconds(100)), "") << "the pause took an answer for its key";
    type("x");
  }
  EXPECT_EQ(gameState(), "exit 0");
  EXPECT_NE(kept().find("\tanswers=Hero 1 2 1 0 y\n"), std::string::npos) << kept();
  EXPECT_TRUE(sameMode(mode(), initial_));
}

// What is typed at the name question, then at the first pause, then once the
// command prompt shows: each way, the game reads the same answers.
struct typed_ahead_case {
  const char* label;
  const char* atTheName;
  const char* atThePause;
  const char* atTheCommand;
};

void PrintTo(const typed_ahead_case& c, std::ostream* out) { *out << c.label; }

class typed_ahead_case_test : public typed_ahead_test,
                              public testing::WithParamInterface<typed_ahead_case> {};

TEST_P(typed_ahead_case_test, ThePauseTakesAFreshKeyAndTheAnswersStay) {
  const typed_ahead_case& c = GetParam();
  ASSERT_TRUE(waitFor("Please input player's name: "));
  type(c.atTheName);
  ASSERT_TRUE(waitFor("STAGE1"));
  ASSERT_TRUE(waitFor(kPausePrompt));
  EXPECT_EQ(outputWithin(milliseconds(200)), "") << "the pause took a typed key";
  type(c.atThePause);
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  type(c.atTheCommand);
  ASSERT_TRUE(waitFor("Are you sure to exit? Y/N"));
  type("y\r");
  EXPECT_EQ(gameState(), "exit 0");
  EXPECT_NE(kept().find("\tanswers=Hero 1 0 y\n"), std::string::npos) << kept();
  EXPECT_TRUE(sameMode(mode(), initial_));
}

INSTANTIATE_TEST_SUITE_P(
    Typing, typed_ahead_case_test,
    testing::Values(typed_ahead_case{"nothing ahead", "Hero\r1\r", "x", "0\r"},
                    typed_ahead_case{"a whole line ahead", "Hero\r1\r0\r", "x", ""},
                    // Kept as the start of the next answer, which Enter ends.
                    typed_ahead_case{"a line begun", "Hero\r1\r0", "x", "\r"},
                    typed_ahead_case{"a line typed during the pause", "Hero\r1\r", "x0\r", ""}),
    [](const testing::TestParamInfo<typed_ahead_case>& row) {
      std::string name = row.param.label;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// The shell that runs the game (an interactive bash) killed while the game
// waits, inside another shell (bash or dash) that takes the terminal back:
// the game's group is orphaned. The game leaves its screen, gives the mode
// back and ends with status 1 and a message at once, reading nothing; the
// next line typed is the outer shell's.
struct shell_killed_case {
  const char* outer;  // The shell outside, which stays.
  bool atAPause;      // Where the game waits: at a pause, or at the name question.
};

void PrintTo(const shell_killed_case& c, std::ostream* out) {
  *out << c.outer << (c.atAPause ? ", at a pause" : ", at a question");
}

class shell_killed_test : public pty_test, public testing::WithParamInterface<shell_killed_case> {
 protected:
  // The outer shell on the terminal in place of the job-control parent; the
  // test is the subreaper, which the orphaned game goes to.
  void SetUp() override {
    char home[] = "/tmp/arena-pty-home-XXXXXX";
    ASSERT_NE(mkdtemp(home), nullptr);
    start_.home = home;
    int spareMaster = -1;
    int spareTerminal = -1;
    ASSERT_EQ(openpty(&spareMaster, &spareTerminal, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(spareTerminal, &initial_), 0);
    close(spareMaster);
    close(spareTerminal);
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string outer = std::string("/usr/bin/") + GetParam().outer;
    shell_ = forkpty(&master_, nullptr, &initial_, nullptr);
    ASSERT_GE(shell_, 0);
    if (shell_ == 0) {
      defaultSignals();
      setenv("HOME", home, 1);
      setenv("XDG_STATE_HOME", (std::string(home) + "/state").c_str(), 1);
      setenv("TERM", "xterm", 1);
      setenv("PS1", "[outer]> ", 1);
      shellsLanguage();
      unsetenv("ENV");
      unsetenv("PROMPT_COMMAND");
      if (outer.ends_with("bash")) {
        execl(outer.c_str(), outer.c_str(), "--norc", "--noprofile", "-i",
              static_cast<char*>(nullptr));
      }
      execl(outer.c_str(), outer.c_str(), "-i", static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  void TearDown() override {
    pty_test::TearDown();
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  // Reads the game's output until each of texts has appeared after from.
  bool allShownSince(std::size_t from, const std::vector<std::string>& texts) {
    const auto deadline = steady_clock::now() + kPatience;
    const auto shown = [&] {
      return std::all_of(texts.begin(), texts.end(), [&](const std::string& text) {
        return screen_.find(text, from) != std::string::npos;
      });
    };
    while (!shown()) {
      if (steady_clock::now() > deadline) {
        ADD_FAILURE() << "never saw them all; screen:\n" << screen_.substr(from);
        return false;
      }
      readSome(milliseconds(50));
    }
    mark_ = screen_.size();
    return true;
  }

  // The game's exit status, once it has come to the test and ended within
  // the test's patience; -1 while it runs on.
  static int exitOf(pid_t game) {
    const auto deadline = steady_clock::now() + kPatience;
    int status = 0;
    // Until its shell's end has made it the test's, it is no child of the test.
    while (waitpid(game, &status, WNOHANG) != game) {
      if (steady_clock::now() > deadline) {
        return -1;
      }
      std::this_thread::sleep_for(milliseconds(1));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
};

TEST_P(shell_killed_test, LeavesTheTerminalAndTheNextLineToTheOuterShell) {
  ASSERT_TRUE(waitFor("[outer]> "));
  // The outer shell's mode as it reads (bash's line editor's), set before
  // its prompt is written.
  const termios outerMode = mode();
  // Typed so that its echo is not the prompt it sets.
  type("PS1='[in''ner]> ' bash --norc --noprofile -i\r");
  ASSERT_TRUE(waitFor("[inner]> "));
  const pid_t inner = game();
  ASSERT_GT(inner, 0);
  ASSERT_NE(inner, shell_);
  type(std::string(ARENA_PROGRAM) + "\r");
  ASSERT_TRUE(waitFor(kEnterScreen + "Please input player's name: "));
  const pid_t arena = game();
  ASSERT_NE(arena, inner);
  if (GetParam().atAPause) {
    answerToFirstPause();
  }
  const std::size_t killed = screen_.size();
  ASSERT_EQ(kill(inner, SIGKILL), 0);
  EXPECT_EQ(exitOf(arena), 1) << "-1: the orphaned game kept the terminal";
  ASSERT_TRUE(
      allShownSince(killed, {"arena: read error: the shell that started the game has gone\r\n"}));
  const std::string after = screen_.substr(killed);
  const std::size_t left = after.find(kLeaveScreen);
  EXPECT_NE(left, std::string::npos) << after;
  EXPECT_EQ(after.find(kEnterScreen), std::string::npos) << after;
  // Nothing more of the game's own reaches the terminal, another shell's now:
  // no screen, no question.
  if (left != std::string::npos) {
    EXPECT_EQ(after.find("####", left), std::string::npos) << after;
    EXPECT_EQ(after.find("Please", left), std::string::npos) << after;
  }
  // The outer shell's own at its prompt again, once it has taken the
  // terminal back: dash's is the player's, as it sets none; bash's is its
  // line editor's, which the game leaves as it is.
  for (const auto deadline = steady_clock::now() + kPatience;
       !sameMode(mode(), outerMode) && steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_TRUE(sameMode(mode(), outerMode)) << std::hex << "lflag " << mode().c_lflag;
  if (std::string(GetParam().outer) == "dash") {
    EXPECT_TRUE(sameMode(mode(), initial_)) << std::hex << "lflag " << mode().c_lflag;
  }
  type("echo reached-$((6*7))\r");
  EXPECT_TRUE(waitFor("reached-42")) << "the line did not reach the outer shell";
}

INSTANTIATE_TEST_SUITE_P(Shells, shell_killed_test,
                         testing::Values(shell_killed_case{"bash", false},
                                         shell_killed_case{"bash", true},
                                         shell_killed_case{"dash", false},
                                         shell_killed_case{"dash", true}));

namespace {

// The shells that players run the game under: dash, which never puts its
// own mode back on the terminal, and bash, which does when a job stops,
// without line editing (so that it reads in the terminal's own mode) and
// with it (its line editor's mode at its prompt, which the game must leave
// as it is).
struct shell_case {
  const char* shell;
  bool tostop;  // The terminal stops background jobs that write (stty tostop).
  // cppcheck-suppress unusedStructMember ; read through the test's parameter.
  bool putsModeBack;  // The shell puts its own mode back when a job stops.
  // cppcheck-suppress unusedStructMember ; read through the test's parameter.
  bool editing = false;  // bash edits its lines (readline).
};

void PrintTo(const shell_case& c, std::ostream* out) {
  *out << c.shell << (c.editing ? " with line editing" : "") << (c.tostop ? " with tostop" : "");
}

constexpr const char* kShellPrompt = "$ ";

// Whether the process is stopped, as /proc shows it.
bool isStopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  return std::getline(stat, line) && line.rfind(')') != std::string::npos &&
         line.substr(line.rfind(')') + 2, 1) == "T";
}

}  // namespace

// The game played under a real interactive shell on the pseudo-terminal,
// the shell's session leader: the test types the shell's commands as a
// player would.
class under_a_shell_test : public pty_test, public testing::WithParamInterface<shell_case> {
 protected:
  under_a_shell_test() { start_.tostop = GetParam().tostop; }

  void SetUp() override {
    const std::string shell = std::string("/bin/") + GetParam().shell;
    if (access(shell.c_str(), X_OK) != 0) {
      GTEST_SKIP() << "no " << shell;
    }
    char home[] = "/tmp/arena-pty-home-XXXXXX";
    ASSERT_NE(mkdtemp(home), nullptr);
    start_.home = home;
    int spareMaster = -1;
    int spareTerminal = -1;
    ASSERT_EQ(openpty(&spareMaster, &spareTerminal, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(spareTerminal, &initial_), 0);
    close(spareMaster);
    close(spareTerminal);
    if (start_.tostop) {
      initial_.c_lflag |= TOSTOP;
    }
    shell_ = forkpty(&master_, nullptr, &initial_, nullptr);
    ASSERT_GE(shell_, 0);
    if (shell_ == 0) {
      defaultSignals();
      setenv("HOME", start_.home.c_str(), 1);
      setenv("XDG_STATE_HOME", (start_.home + "/state").c_str(), 1);
      setenv("TERM", "xterm", 1);
      setenv("PS1", kShellPrompt, 1);
      shellsLanguage();
      setenv("ENV", "/dev/null", 1);
      setenv("INPUTRC", "/dev/null", 1);
      if (std::strcmp(GetParam().shell, "bash") == 0 && GetParam().editing) {
        execl(shell.c_str(), "bash", "--norc", "--noprofile", "-i", nullptr);
      } else if (std::strcmp(GetParam().shell, "bash") == 0) {
        execl(shell.c_str(), "bash", "--norc", "--noprofile", "--noediting", "-i", nullptr);
      } else {
        execl(shell.c_str(), GetParam().shell, "-i", nullptr);
      }
      _exit(127);
    }
    ASSERT_TRUE(waitFor(kShellPrompt));
    // Set before the prompt is written: the shell's mode while it reads.
    promptMode_ = mode();
  }

  // Whether the terminal's mode comes to be the shell's at its prompt,
  // within the test's patience: a shell sets its own only once it has seen
  // the game stop.
  bool promptModeBack() {
    const auto deadline = steady_clock::now() + kPatience;
    while (!sameMode(mode(), promptMode_) && steady_clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(10));
    }
    return sameMode(mode(), promptMode_);
  }

  // Runs a command line at the shell's prompt.
  void command(const std::string& line) { type(line + "\r"); }

  // The shell is still there and reads its lines: it runs one.
  void expectTheShellReads() {
    command("echo $((6 * 7))ok");
    EXPECT_TRUE(waitFor("42ok")) << "the shell no more reads its lines";
    EXPECT_TRUE(waitFor(kShellPrompt));
  }

  // The stopped game, brought back with fg, takes its pause again (drawn
  // again when it had given the terminal back, or the shell had put its own
  // mode back), takes a key, and is quit: the shell gets the terminal back
  // as it was.
  void fgToThePauseAndQuit(bool drawnAgain) {
    fg();
    if (drawnAgain) {
      ASSERT_TRUE(waitFor(kPausePrompt));
    }
    ASSERT_TRUE(pauseHoldsTerminal());
    type("x");
    ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
    quitAtTheCommandPrompt();
  }

  // The stopped game, brought back with fg at the command prompt, draws it
  // again and is quit there.
  void fgToTheCommandPromptAndQuit() {
    fg();
    ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
    quitAtTheCommandPrompt();
  }

  // Brings the stopped game back, and waits until it has the terminal
  // again, so that the shell cannot take the next key with its line.
  void fg() {
    command("fg");
    const auto deadline = steady_clock::now() + kPatience;
    while ((game() != player_ || isStopped(player_)) && steady_clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(1));
    }
  }

  void quitAtTheCommandPrompt() {
    type("0\r");
    ASSERT_TRUE(waitFor("Are you sure to exit? Y/N"));
    type("y\r");
    ASSERT_TRUE(waitFor(kShellPrompt));
    EXPECT_TRUE(promptModeBack()) << std::hex << "lflag " << mode().c_lflag;
    expectTheShellReads();
  }

  // The game, started from the shell, at its first pause.
  void playToFirstPause(const std::string& before = "") {
    command(before + ARENA_PROGRAM);
    startToFirstPause();
    player_ = game();
  }

  // Once the kernel has stopped the game: its screen is left, the mode is
  // the player's, and the shell reads its lines.
  void expectStoppedAndGivenBack() {
    const auto deadline = steady_clock::now() + kPatience;
    while (!isStopped(player_) && steady_clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(1));
    }
    ASSERT_TRUE(isStopped(player_)) << "the game was never stopped";
    outputWithin(milliseconds(50));
    EXPECT_NE(screen_.rfind(kLeaveScreen), std::string::npos);
    EXPECT_GT(screen_.rfind(kLeaveScreen), screen_.rfind(kEnterScreen))
        << "the shell was left on the game's screen";
    EXPECT_TRUE(promptModeBack()) << std::hex << "lflag " << mode().c_lflag << " was "
                                  << promptMode_.c_lflag;
    expectTheShellReads();
  }

  // A process that the shell starts in the background before the game, to
  // take the terminal from it when told (takeTheTerminal), as another job of
  // the shell's may: the command line's start for it.
  std::string takerInTheBackground() {
    const std::string taker = start_.home + "/take.py";
    std::ofstream(taker) << "import os, signal\n"
                            "signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGTTOU, "
                            "signal.SIGUSR1])\n"
                            "print('taker=%d.' % os.getpid(), flush=True)\n"
                            "signal.sigwait([signal.SIGUSR1])\n"
                            "tty = os.open('/dev/tty', os.O_RDWR)\n"
                            "os.tcsetpgrp(tty, os.getpgrp())\n";
    takerFrom_ = screen_.size();
    return "python3 " + taker + " & ";
  }

  // The taker takes the terminal, and the test waits until it has it.
  void takeTheTerminal() {
    const auto named = [this] { return screen_.find("taker=", takerFrom_); };
    for (const auto deadline = steady_clock::now() + kPatience;
         named() == std::string::npos && steady_clock::now() < deadline;) {
      readSome(milliseconds(10));
    }
    ASSERT_NE(named(), std::string::npos);
    const pid_t other = std::atoi(screen_.c_str() + named() + 6);
    ASSERT_GT(other, 0);
    ASSERT_EQ(kill(other, SIGUSR1), 0);
    const auto deadline = steady_clock::now() + kPatience;
    while (game() != other && steady_clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(1));
    }
    ASSERT_EQ(game(), other) << "the other process never took the terminal";
  }

  pid_t player_ = -1;          // The game's process, the leader of its group.
  std::size_t takerFrom_ = 0;  // Where the screen shows the taker's number.
  termios promptMode_{};       // The terminal's mode at the shell's prompt, before the game.
};

// Another process of the shell's takes the terminal with tcsetpgrp while
// the game waits at a pause, and a key comes: the game gives the terminal
// back whole from the background (its mode and its screen), then lets the
// kernel stop it; the shell reads on, and fg brings the game back.
TEST_P(under_a_shell_test, AGamePushedOutOfTheForegroundGivesTheTerminalBack) {
  playToFirstPause(takerInTheBackground());
  takeTheTerminal();
  type(" ");  // A key for the pause, which the shell's next line takes up.
  expectStoppedAndGivenBack();
  fgToThePauseAndQuit(true);
}

// The same, at the very last moment: the game has looked and found itself
// in the foreground, and the other process takes the terminal as the game's
// read of the pause's key, or its write of the next screen, begins. The
// kernel refuses the touch, or stops the game for it; either way the game
// gives the terminal back whole before it is stopped.
TEST_P(under_a_shell_test, AGamePushedOutAsItTouchesTheTerminalGivesTheTerminalBack) {
  for (const bool reading : {true, false}) {
    SCOPED_TRACE(reading ? "at the read of the key" : "at the write of the next screen");
    playToFirstPause(takerInTheBackground());
    if (!seesSystemCalls()) {
      GTEST_SKIP() << "the game's system calls are hidden (ptrace is denied here)";
    }
    {
      syscall_stepper stepper(player_);
      ASSERT_TRUE(stepper.attached());
      type(reading ? " " : "x");  // A space, which the shell's next line takes up.
      while (stepper.step() && !(stepper.atEntry(reading ? SYS_read : SYS_write))) {
      }
      ASSERT_TRUE(stepper.atEntry(reading ? SYS_read : SYS_write)) << "the game ended";
      takeTheTerminal();
    }  // The game goes on, into its read or its write.
    expectStoppedAndGivenBack();
    if (reading) {
      fgToThePauseAndQuit(true);
    } else {
      fgToTheCommandPromptAndQuit();
    }
  }
}

// A stop that no program can catch (SIGSTOP) at a pause: whatever mode the
// game leaves, the shell reads its lines in it (key mode reads a byte at a
// time, never the end of input), and fg takes the pause again.
TEST_P(under_a_shell_test, AGameStoppedBySigstopAtAPauseLeavesTheShellReading) {
  playToFirstPause();
  ASSERT_TRUE(signalGame(SIGSTOP));
  ASSERT_TRUE(waitFor("Stopped"));
  ASSERT_TRUE(waitFor(kShellPrompt)) << "the shell has gone";
  if (GetParam().putsModeBack) {
    EXPECT_TRUE(sameMode(mode(), promptMode_)) << std::hex << "lflag " << mode().c_lflag;
  }
  expectTheShellReads();
  fgToThePauseAndQuit(GetParam().putsModeBack);
}

// The same stop, then bg: the game, continued in the background, gives the
// terminal back whole before the kernel stops it again, with tostop too.
TEST_P(under_a_shell_test, AGameStoppedAndSentOnWithBgGivesTheTerminalBack) {
  playToFirstPause();
  ASSERT_TRUE(signalGame(SIGSTOP));
  ASSERT_TRUE(waitFor("Stopped"));
  ASSERT_TRUE(waitFor(kShellPrompt)) << "the shell has gone";
  command("bg");
  ASSERT_TRUE(waitFor(kShellPrompt));  // Once the game is sent on.
  expectStoppedAndGivenBack();
  fgToThePauseAndQuit(true);
}

INSTANTIATE_TEST_SUITE_P(
    Shells, under_a_shell_test,
    testing::Values(shell_case{"dash", false, false}, shell_case{"dash", true, false},
                    shell_case{"bash", false, true}, shell_case{"bash", true, true},
                    shell_case{"bash", false, true, true}, shell_case{"bash", true, true, true}));

// A continue with no stop before it (kill -CONT), while the player holds the
// output with Ctrl-S, at a pause and at a question: it changes nothing. Not
// one byte gets out, the hold stays for the game's next drawing, and Ctrl-Q
// lets that drawing out, as the player expects.
class continue_under_ctrl_s_test : public pty_test, public testing::WithParamInterface<bool> {
 protected:
  // A line of the process's status in /proc, after its name; empty when
  // there is none.
  static std::string statusOf(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind(name + ":", 0) == 0) {
        return line.substr(name.size() + 1);
      }
    }
    return "";
  }
  // How many times the process has gone to sleep so far.
  static long long sleepsOf(pid_t pid) {
    const std::string sleeps = statusOf(pid, "voluntary_ctxt_switches");
    return sleeps.empty() ? -1 : std::stoll(sleeps);
  }
  // Waits until the process, awake since it had slept that many times (a
  // signal came), sleeps again: the game has taken the signal and waits
  // once more.
  static bool sleepsAgain(pid_t pid, long long sleeps) {
    const auto deadline = steady_clock::now() + kPatience;
    while (steady_clock::now() < deadline) {
      if (sleepsOf(pid) > sleeps && statusOf(pid, "State").find('S') != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(milliseconds(1));
    }
    return false;
  }
};

TEST_P(continue_under_ctrl_s_test, LetsNothingOut) {
  const bool atAQuestion = GetParam();
  startToFirstPause();
  if (atAQuestion) {
    type("x");
    ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  }
  type("\x13");  // Ctrl-S.
  const pid_t player = game();
  const long long sleeps = sleepsOf(player);
  ASSERT_GE(sleeps, 0);
  ASSERT_TRUE(signalGame(SIGCONT));
  // Only once the game has taken the continue and waits again can the
  // terminal show what it let out.
  ASSERT_TRUE(sleepsAgain(player, sleeps)) << "the game never took the continue";
  EXPECT_EQ(outputWithin(milliseconds(300)), "") << "the continue let the output go";
  // The key for the pause, or an answer that is no command: either draws
  // the next screen, which the hold keeps, as it was typed after Ctrl-S.
  type(atAQuestion ? "9\r" : "x");
  EXPECT_EQ(outputWithin(milliseconds(300)), "") << "Ctrl-S holds no more";
  type("\x11");  // Ctrl-Q.
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  EXPECT_EQ(screen_.find(kLeaveScreen), std::string::npos) << "the game's screen was left";
  quitAtThePrompt();
}

INSTANTIATE_TEST_SUITE_P(Waits, continue_under_ctrl_s_test, testing::Bool());

namespace {

// A resize while the player holds the output with Ctrl-S, at the first
// pause or at the question after it: whether or not it crosses a whole
// turn's height, not one byte gets out, and Ctrl-Q lets out the screen for
// the new size, the alternate screen left or entered as a drawing.
struct held_resize {
  const char* label;
  // cppcheck-suppress unusedStructMember ; read through GetParam().
  unsigned short from;
  unsigned short to;
  bool atAQuestion;
  const char* drawn;  // What Ctrl-Q lets out.
};

void PrintTo(const held_resize& c, std::ostream* out) { *out << c.label; }

class held_resize_test : public pty_test, public testing::WithParamInterface<held_resize> {
 protected:
  held_resize_test() { start_.size = winsize{GetParam().from, 80, 0, 0}; }
};

}  // namespace

TEST_P(held_resize_test, LetsNothingOutUntilCtrlQ) {
  const held_resize& c = GetParam();
  startToFirstPause();
  if (c.atAQuestion) {
    type("x");
    ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  }
  type("\x13");  // Ctrl-S.
  resize(c.to, 80);
  EXPECT_EQ(outputWithin(milliseconds(300)), "") << "the resize let the output go";
  type("\x11");  // Ctrl-Q.
  ASSERT_TRUE(waitFor(c.drawn));
  EXPECT_EQ(screen_.find('\x18'), std::string::npos) << "a drawing was cancelled";
  if (!c.atAQuestion) {
    EXPECT_TRUE(pauseHoldsTerminal());
    type("x");
    ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  }
  quitAtThePrompt();
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, held_resize_test,
    testing::Values(
        held_resize{"shrinking at a pause", 40, 24, false,
                    "\x1b[?1049l\x1b[H\x1b[2JSTAGE1\r\nYour opponent, a Level 1 Swordsman.\r\n"
                    "Press any key to continue . . . "},
        held_resize{"shrinking at a question", 40, 24, true, "\x1b[?1049l\x1b[H\x1b[2J#####"},
        held_resize{
            "growing at a pause", 24, 40, false,
            "\x1b[?1049h\x1b[H\x1b[H\x1b[2JSTAGE1\r\nYour opponent, a Level 1 Swordsman.\r\n"
            "Press any key to continue . . . "},
        held_resize{"crossing nothing", 40, 35, false,
                    "\x1b[H\x1b[2JSTAGE1\r\nYour opponent, a Level 1 Swordsman.\r\n"
                    "Press any key to continue . . . "}),
    [](const testing::TestParamInfo<held_resize>& row) {
      std::string name = row.param.label;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// With standard error closed (arena 2>&-), a terminal too small is told
// nowhere: the game's own description of its terminal never takes the
// free descriptor 2, and nothing reaches the terminal as if it were
// standard error. The game plays all the same.
class closed_stderr_test : public pty_test {
 protected:
  closed_stderr_test() {
    start_.size = winsize{10, 60, 0, 0};
    start_.stderrClosed = true;
  }
};

TEST_F(closed_stderr_test, HearsNothingOfTheSizeAndPlays) {
  startToFirstPause();
  EXPECT_EQ(screen_.rfind("Please input player's name: ", 0), 0U) << screen_;
  EXPECT_EQ(screen_.find("arena: "), std::string::npos) << screen_;
  type("x");
  ASSERT_TRUE(waitFor("0 Exit Game\r\n"));
  quitAtThePrompt();
}

// An end of input (Ctrl-D) typed ahead of the first pause, at a line's
// start or inside one, next to a plain line: no NUL byte joins an answer.
// Inside a line it is dropped, as line mode would have passed the line on;
// at a line's start it is dropped too, and the lines after it are answers.
struct typed_end_case {
  const char* label;
  // cppcheck-suppress unusedStructMember ; read through GetParam().
  const char* typed;  // At the name question, Ctrl-D as \x04.
  // cppcheck-suppress unusedStructMember ; read through GetParam().
  const char* answers;  // What the hall of fame keeps.
};

void PrintTo(const typed_end_case& c, std::ostream* out) { *out << c.label; }

class typed_end_test : public typed_ahead_test,
                       public testing::WithParamInterface<typed_end_case> {};

TEST_P(typed_end_test, NeverJoinsAnAnswer) {
  ASSERT_TRUE(waitFor("Please input player's name: "));
  type(GetParam().typed);
  ASSERT_TRUE(waitFor(kPausePrompt));
  type("x");
  ASSERT_TRUE(waitFor("Are you sure to exit? Y/N"));
  type("y\r");
  EXPECT_EQ(gameState(), "exit 0");
  EXPECT_NE(kept().find(std::string("\tanswers=") + GetParam().answers + "\n"), std::string::npos)
      << kept();
  EXPECT_EQ(kept().find('\0'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Typing, typed_end_test,
    testing::Values(typed_end_case{"at a line's start",
                                   "Hero\r1\r\x04"
                                   "0\r",
                                   "Hero 1 0 y"},
                    typed_end_case{"inside a line", "Hero\r1\r\x30\x04\r", "Hero 1 0 y"},
                    typed_end_case{"a plain line", "Hero\r1\r0\r", "Hero 1 0 y"}),
    [](const testing::TestParamInfo<typed_end_case>& row) {
      std::string name = row.param.label;
      std::replace(name.begin(), name.end(), ' ', '_');
      std::erase(name, '\'');
      return name;
    });
