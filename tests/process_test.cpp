// Runs the built program as a player's script would: input through a pipe,
// output collected from a pipe, every run bounded in time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "text_helpers.h"

namespace {

struct run_result {
  bool finished = false;  // False when the program had to be killed.
  int status = -1;        // Exit status, or -1 when it did not exit normally.
  std::string output;
  std::string errors;      // What it wrote to standard error.
  long peakKilobytes = 0;  // The largest resident size of the process and its children.
};

// A home of the tests' own, so that no game a test plays is ever kept in
// the home of whoever runs them.
const std::string& testHome() {
  static const std::string home = [] {
    char name[] = "/tmp/arena-process-home-XXXXXX";
    return std::string(mkdtemp(name) != nullptr ? name : "/nonexistent");
  }();
  return home;
}

// The tests' home and state folder, then the changes given: "NAME=value"
// sets a variable, "NAME" alone unsets it.
void setEnvironment(const std::vector<std::string>& changes) {
  setenv("HOME", testHome().c_str(), 1);
  setenv("XDG_STATE_HOME", (testHome() + "/state").c_str(), 1);
  for (const std::string& change : changes) {
    const std::size_t equals = change.find('=');
    if (equals == std::string::npos) {
      unsetenv(change.c_str());
    } else {
      setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
    }
  }
}

// input: the descriptor that the program reads, or -1 for the pipe's end.
void startProgram(int toGame[2], int fromGame[2], int errors,
                  const std::vector<std::string>& command, rlim_t addressSpace, int input = -1) {
  setpgid(0, 0);  // A group of its own, so that a run out of time is killed whole.
  setEnvironment({});
  if (addressSpace != RLIM_INFINITY) {
    const rlimit limit{addressSpace, addressSpace};
    setrlimit(RLIMIT_AS, &limit);
  }
  dup2(input >= 0 ? input : toGame[0], STDIN_FILENO);
  dup2(fromGame[1], STDOUT_FILENO);
  dup2(errors, STDERR_FILENO);
  close(errors);
  signal(SIGPIPE, SIG_DFL);  // The game starts as a shell would start it.
  close(toGame[0]);
  close(toGame[1]);
  close(fromGame[0]);
  close(fromGame[1]);
  std::vector<char*> argv(command.size() + 1, nullptr);
  std::transform(command.begin(), command.end(), argv.begin(),
                 [](const std::string& word) { return const_cast<char*>(word.c_str()); });
  execv(argv[0], argv.data());
  _exit(127);
}

// The test's ends of the two pipes: input still to send, output received.
// The input ends once it is all sent, or, with endInput false, when the
// exchange ends: the game then waits for more, which send() can give.
class exchange {
 public:
  exchange(int toGame, int fromGame, std::string input, bool endInput = true)
      : toGame_(toGame), fromGame_(fromGame), input_(std::move(input)), endInput_(endInput) {
    fcntl(toGame_, F_SETFL, O_NONBLOCK);
    if (input_.empty() && endInput_) {
      closeInput();
    }
  }
  ~exchange() {
    closeInput();
    close(fromGame_);
  }
  exchange(const exchange&) = delete;
  exchange& operator=(const exchange&) = delete;

  // Moves data for up to 100 ms; false once the game has closed its output.
  bool step(std::string& output) {
    pollfd fds[2] = {{fromGame_, POLLIN, 0}, {toGame_, POLLOUT, 0}};
    if (poll(fds, sending() ? 2 : 1, 100) <= 0) {
      return true;
    }
    if ((fds[0].revents & (POLLIN | POLLHUP)) != 0 && !receive(output)) {
      return false;
    }
    if (sending() && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      sendSome();
    }
    return true;
  }

  // More input, sent by the steps that follow.
  void send(std::string_view more) { input_ += more; }

 private:
  bool sending() const { return toGame_ >= 0 && sent_ < input_.size(); }

  bool receive(std::string& output) const {
    char buffer[65536];
    const ssize_t got = read(fromGame_, buffer, sizeof buffer);
    if (got <= 0) {
      return false;
    }
    output.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  void sendSome() {
    const ssize_t put = write(toGame_, input_.data() + sent_, input_.size() - sent_);
    if (put > 0) {
      sent_ += static_cast<std::size_t>(put);
    }
    if (put < 0 || (sent_ == input_.size() && endInput_)) {
      closeInput();  // The end of input.
    }
  }

  void closeInput() {
    if (toGame_ >= 0) {
      close(toGame_);
      toGame_ = -1;
    }
  }

  int toGame_;
  int fromGame_;
  std::string input_;
  const bool endInput_;
  std::size_t sent_ = 0;
};

// Feeds input and collects output until the program ends or the time is up.
// addressSpace, in bytes, caps the program's address space (RLIMIT_AS);
// standardInput, when given, is what the program reads instead of input.
run_result runCommand(const std::vector<std::string>& command, const std::string& input,
                      std::chrono::seconds limit = std::chrono::seconds(20),
                      rlim_t addressSpace = RLIM_INFINITY, int standardInput = -1) {
  int toGame[2];
  int fromGame[2];
  if (pipe(toGame) != 0 || pipe(fromGame) != 0) {
    ADD_FAILURE() << "no pipes";
    return {};
  }
  signal(SIGPIPE, SIG_IGN);  // The game may end before reading all of its input.
  char errorsName[] = "/tmp/arena-errors-XXXXXX";
  const int errors = mkstemp(errorsName);
  if (errors < 0) {
    ADD_FAILURE() << "no file for standard error";
    return {};
  }
  unlink(errorsName);
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "no fork: " << std::strerror(errno);
    return {};
  }
  if (pid == 0) {
    startProgram(toGame, fromGame, errors, command, addressSpace, standardInput);
  }
  setpgid(pid, pid);
  close(toGame[0]);
  close(fromGame[1]);
  run_result result;
  {
    exchange pipes(toGame[1], fromGame[0], input);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline && pipes.step(result.output)) {
    }
    result.finished = std::chrono::steady_clock::now() < deadline;
  }
  if (!result.finished) {
    kill(-pid, SIGKILL);
  }
  int waitStatus = 0;
  rusage usage{};
  wait4(pid, &waitStatus, 0, &usage);
  if (WIFEXITED(waitStatus)) {
    result.status = WEXITSTATUS(waitStatus);
  }
  result.peakKilobytes = usage.ru_maxrss;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = pread(errors, buffer, sizeof buffer, static_cast<off_t>(result.errors.size()))) >
         0) {
    result.errors.append(buffer, static_cast<std::size_t>(got));
  }
  close(errors);
  return result;
}

run_result runGame(const std::string& input) { return runCommand({ARENA_PROGRAM}, input); }

// The tracer that the tests which watch the game's system calls run it under.
constexpr const char* kStrace = "/usr/bin/strace";

// Why those tests cannot watch the game here, or nothing when they can: strace
// is not installed, or it cannot trace even /bin/true, as where ptrace is
// denied (a container, a build daemon).
std::string whyStraceCannotTrace() {
  if (access(kStrace, X_OK) != 0) {
    return "strace is not installed";
  }
  if (runCommand({kStrace, "-qq", "-o", "/dev/null", "/bin/true"}, "").status != 0) {
    return "strace cannot trace here (ptrace is denied)";
  }
  return "";
}

// Runs a shell script in which "$0" is the game; what the script sends to
// descriptor 1 is the output.
run_result runScript(const std::string& script, const std::string& input,
                     std::chrono::seconds limit = std::chrono::seconds(20)) {
  return runCommand({"/bin/sh", "-c", script, ARENA_PROGRAM}, input, limit);
}

// What a program started without the given descriptor finds on it at its
// start, or nothing: a program of the system, started as the game is, asks
// /proc what its descriptor is, and says it on standard error.
std::string takerOfClosedDescriptor(int descriptor) {
  const std::string fd = std::to_string(descriptor);
  const run_result probe = runScript("exec 2>&1; exec /bin/sh -c 'if [ -e /proc/self/fd/" + fd +
                                         " ]; then readlink /proc/$$/fd/" + fd +
                                         " >&2 || echo a file >&2; fi' " + fd + ">&-",
                                     "");
  std::string taker = probe.finished ? probe.output : "";
  while (!taker.empty() && taker.back() == '\n') {
    taker.pop_back();
  }
  return taker;
}

}  // namespace

TEST(process_test, QuitEndsWithStatusZeroAndNothingMore) {
  const run_result run = runGame("Hero\n1\n0\ny\n");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.rfind(
                "Please input player's name: Please choose a job: 1 Swordsman, 2 Archer, 3 Mage\n"
                "\f\fSTAGE1\nYour opponent, a Level 1 Swordsman.\n"
                "Press any key to continue . . . \n\f####",
                0),
            0U)
      << run.output;
  EXPECT_TRUE(run.output.ends_with("0 Exit Game\nAre you sure to exit? Y/N\n"));
}

TEST(process_test, EndOfInputAtEachPromptEndsWithStatusZero) {
  const struct {
    const char* typed;
    const char* lastWords;
  } kCases[] = {
      {"", "Please input player's name: "}, {"Hero\n", "1 Swordsman, 2 Archer, 3 Mage\n"},
      {"Hero\n1\n", "0 Exit Game\n"},       {"Hero\n1\n0\n", "Are you sure to exit? Y/N\n"},
      {"Hero\n1", "0 Exit Game\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    const run_result run = runGame(c.typed);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.output.ends_with(c.lastWords)) << run.output;
  }
}

TEST(process_test, GarbageInputEndsPromptlyWithStatusZero) {
  // Every byte value but the digits, in a fixed scrambled order, about 200 KB
  // of it: with no number in it, the game must read every word to the end.
  std::string garbage;
  std::uint32_t state = 12345;
  while (garbage.size() < 200000) {
    state = state * 1103515245U + 12345U;
    const char byte = static_cast<char>(state >> 24);
    if (byte < '0' || byte > '9') {
      garbage += byte;
    }
  }
  const run_result run = runGame("Hero 1 " + garbage);
  ASSERT_TRUE(run.finished) << "the game did not end within the time limit";
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.output.ends_with("0 Exit Game\n"));
  EXPECT_GT(run.output.size(), 1000000U);
}

TEST(process_test, WordsThatAreNoNumbersAreWrongAnswers) {
  const run_result run = runGame("Hero\nabc\n12abc\n99999999999\n1\nxyz\n0\ny\n");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(countOf(run.output, "Please choose a job"), 5U);
  EXPECT_TRUE(run.output.ends_with("Are you sure to exit? Y/N\n"));
}

TEST(process_test, NoOtherProcessIsEverStarted) {
  const std::string strace = kStrace;
  if (const std::string why = whyStraceCannotTrace(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  char logName[] = "/tmp/arena-processes-XXXXXX";
  const int log = mkstemp(logName);
  ASSERT_GE(log, 0);
  close(log);
  // A whole game that clears and pauses many times, then quits.
  // A build with the leak checker cannot check itself while it is traced;
  // every other run checks for leaks.
  const run_result run =
      runCommand({"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", strace, "-f", "-qq", "-e",
                  "trace=execve,fork,vfork,clone,clone3", "-o", logName, ARENA_PROGRAM},
                 "Hero\n2\n1\n3\n4\n1\n1\n1\n0\ny\n");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.status, 0);
  std::ifstream in(logName);
  std::stringstream calls;
  calls << in.rdbuf();
  unlink(logName);
  const std::string trace = calls.str();
  EXPECT_EQ(countOf(trace, "execve("), 1U) << trace;  // strace starting the game itself.
  EXPECT_EQ(trace.find("fork("), std::string::npos) << trace;
  EXPECT_EQ(trace.find("clone"), std::string::npos) << trace;
}

// Every way the system can refuse the game's output or input: the game
// stops at once, says why on standard error and exits with status 1.
TEST(process_test, AFailedWriteOrReadIsReportedWithStatusOne) {
  const std::string session = "Hero\n1\n5\n5\n5\n5\n5\n5\n5\n5\n5\n5\n0\ny\n";
  const struct {
    const char* script;  // Standard error goes to the output.
    const char* message;
    int closed;  // The descriptor that the game starts without, or -1.
  } kCases[] = {
      {R"(exec "$0" 2>&1 > /dev/full)", "arena: write error: No space left on device\n", -1},
      {R"(exec "$0" 2>&1 >&-)", "arena: write error: Bad file descriptor\n", 1},
      {R"(trap '' XFSZ; f=$(mktemp); ulimit -f 2; "$0" 2>&1 > "$f"; s=$?; rm "$f"; exit $s)",
       "arena: write error: File too large\n", -1},
      {R"(exec "$0" 2>&1 < /)", "arena: read error: Is a directory\n", -1},
      {R"(exec "$0" 2>&1 <&-)", "arena: read error: Bad file descriptor\n", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    if (c.closed >= 0) {
      const std::string taker = takerOfClosedDescriptor(c.closed);
      if (!taker.empty()) {
        // A library preloaded into every program (libfaketime, say) opened
        // a file of its own onto the descriptor before the game started.
        std::printf("note: descriptor %d, closed for the game, is %s at its start: not tried\n",
                    c.closed, taker.c_str());
        RecordProperty("descriptor_" + std::to_string(c.closed) + "_taken_by", taker);
        continue;
      }
    }
    const run_result run = runScript(c.script, session);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.output.ends_with(c.message)) << run.output;
  }
}

TEST(process_test, AReadErrorAfterAPromptKeepsTheTranscript) {
  const run_result run = runScript(R"(exec "$0" < /)", "");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "Please input player's name: ");
}

// Endless answers, and a reader that leaves after 10 bytes: the game ends at
// its next write, by SIGPIPE as filters do, or with a write error where
// SIGPIPE is ignored. The limit only catches a game that goes on forever.
TEST(process_test, ADeadPipeEndsTheGame) {
  const struct {
    const char* trap;
    const char* ending;
  } kCases[] = {
      {"", "status 141\n"},  // 128 + SIGPIPE, as the shell reports it.
      {"trap '' PIPE;", "arena: write error: Broken pipe\nstatus 1\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ending);
    const run_result run =
        runScript(std::string(c.trap) +
                      R"( exec 3>&1; yes 2 2>/dev/null | { "$0" 2>&3; echo "status $?" >&3; })"
                      R"( | head -c 10 > /dev/null)",
                  "", std::chrono::seconds(3));
    ASSERT_TRUE(run.finished) << "the game went on after its reader had gone";
    EXPECT_EQ(run.output, c.ending);
  }
}

TEST(process_test, AHundredMegabyteWordAtEachQuestionKeepsMemoryFlat) {
  const run_result normal = runGame("Hero\n1\n0\ny\n");
  // name, job (wrong), job, command (wrong), quit, quit answer (its first
  // letter is no yes, the rest is a wrong command), quit, yes.
  const run_result run = runScript(
      "w() { head -c 100000000 /dev/zero | tr '\\0' a; }; "
      R"({ w; echo; w; echo ' 1'; w; echo ' 0'; w; echo ' 0 y'; } | "$0")",
      "", std::chrono::seconds(120));
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.output.ends_with("Are you sure to exit? Y/N\n"));
  EXPECT_LT(run.output.size(), 20000U) << "a long name is printed cut to its limit";
  EXPECT_NE(run.output.find("# Player" + std::string(256, 'a') + "   LV."), std::string::npos);
  EXPECT_LT(run.peakKilobytes, normal.peakKilobytes + 4096)
      << "normal game: " << normal.peakKilobytes << " KB";
}

namespace {

// A size of a running process in kB, from /proc: "VmRSS:" its resident
// size, "VmSize:" its address space, "VmPeak:" the most address space so far.
long statusKilobytes(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string field;
  while (status >> field) {
    if (field == name) {
      long kilobytes = 0;
      status >> kilobytes;
      return kilobytes;
    }
  }
  return -1;
}

}  // namespace

TEST(process_test, AnEndlessWordKeepsMemoryFlat) {
  const pid_t game = fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    const int zero = open("/dev/zero", O_RDONLY);
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(zero, STDIN_FILENO);
    dup2(nowhere, STDOUT_FILENO);
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer reserves far more than this; every other build
    // runs out of memory here long before two seconds if the word grows.
    const rlimit addressSpace{std::size_t{256} << 20, std::size_t{256} << 20};
    setrlimit(RLIMIT_AS, &addressSpace);
#endif
    setEnvironment({});
    execl(ARENA_PROGRAM, ARENA_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long early = statusKilobytes(game, "VmRSS:");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const long late = statusKilobytes(game, "VmRSS:");
  int status = 0;
  const bool stillReading = waitpid(game, &status, WNOHANG) == 0;
  kill(game, SIGKILL);
  waitpid(game, &status, 0);
  EXPECT_TRUE(stillReading) << "the game ended on an endless word";
  ASSERT_GT(early, 0);
  EXPECT_LE(late, early + 256) << "from " << early << " KB to " << late << " KB";
}

TEST(process_test, HelpAndVersionAnswerAndAnyOtherArgumentPlaysWithAWarning) {
  const std::string quit = "Hero\n1\n0\ny\n";
  const std::string transcript = runGame(quit).output;
  const std::string kHelp = "Usage: arena [--seed N] [--results-file FILE | --no-results]\n";
  const std::string kVersion = "arena " ARENA_VERSION "\n";
  const struct {
    std::vector<std::string> arguments;
    std::string start;   // How the output begins; a game's is the whole transcript.
    std::string errors;  // All of standard error.
  } kCases[] = {
      {{"--help"}, kHelp, ""},
      {{"-h"}, kHelp, ""},
      {{"anything", "--help"}, kHelp, ""},
      {{"--version"}, kVersion, ""},
      {{"--help", "--sed"}, kHelp, ""},
      {{"anything"}, transcript, "arena: ignoring argument 'anything' (try 'arena --help')\n"},
      {{"-"}, transcript, "arena: ignoring argument '-' (try 'arena --help')\n"},
      {{"--", "--help"}, transcript, "arena: ignoring argument '--help' (try 'arena --help')\n"},
      {{"--", "--sed", "-"},
       transcript,
       "arena: ignoring argument '--sed' (try 'arena --help')\n"
       "arena: ignoring argument '-' (try 'arena --help')\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments.front());
    std::vector<std::string> command = {ARENA_PROGRAM};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const run_result run = runCommand(command, quit);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind(c.start, 0), 0U) << run.output;
    if (c.start == transcript) {
      EXPECT_EQ(run.output, transcript);
    }
    EXPECT_EQ(run.errors, c.errors);
  }
  // A game that carries glibc shows its notice beside the game's own.
#if defined(ARENA_STATIC_C_LIBRARY)
  const std::string carried =
      "It carries the GNU C Library: Copyright (C) the Free Software Foundation, Inc.\n"
      "License LGPLv2.1+: <https://www.gnu.org/licenses/lgpl-2.1.html>, and licenses/glibc.txt\n"
      "beside the game's README.\n";
#else
  const std::string carried;
#endif
  const run_result version = runCommand({ARENA_PROGRAM, "--version"}, "");
  EXPECT_EQ(version.output, "arena " ARENA_VERSION
                            "\n"
                            "Copyright (C) 2026 the arena authors\n"
                            "License MIT: <https://opensource.org/license/mit>\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n" +
                                carried);
  const run_result help = runCommand({ARENA_PROGRAM, "--help"}, "");
  for (const char* topic :
       {"1  attack", "0  exit", "Exit status", "man 6 arena", "-h, --help", "--version", "ignored",
        "--results ", "--all", "--replay N", "--replay LINK", "--results-file FILE", "--no-results",
        "~/.local/state/arena/results"}) {
    EXPECT_NE(help.output.find(topic), std::string::npos) << topic;
  }
  // The place where Windows keeps the games is in arena.exe's help alone.
  EXPECT_EQ(help.output.find("LOCALAPPDATA"), std::string::npos);
}

namespace {

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// A mistyped option ends the program before any game, so that the player
// does not play an unseeded game unawares; the option meant is named when
// one is close. The same command line spelt right plays.
TEST(process_test, AnUnknownOptionIsAnErrorAndNoGame) {
  const std::string answers = "Hero\n1\n1\n1\n0\ny\n";
  const run_result mistyped = runCommand({ARENA_PROGRAM, "--sed", "5"}, answers);
  ASSERT_TRUE(mistyped.finished);
  EXPECT_EQ(mistyped.status, 2);
  EXPECT_EQ(mistyped.output, "");
  EXPECT_EQ(mistyped.errors, "arena: unknown option '--sed'; did you mean '--seed'?\n");

  const run_result seeded = runCommand({ARENA_PROGRAM, "--seed", "5"}, answers);
  ASSERT_TRUE(seeded.finished);
  EXPECT_EQ(seeded.status, 0);
  EXPECT_NE(seeded.output.find("Hero"), std::string::npos) << seeded.output;
  EXPECT_EQ(seeded.output, runCommand({ARENA_PROGRAM, "--seed=5"}, answers).output)
      << "seed 5 is the same game every time";
  EXPECT_EQ(seeded.errors, "");

  const struct {
    std::vector<std::string> arguments;
    std::string error;  // All of standard error.
  } kCases[] = {
      {{"--frobnicate"}, "arena: unknown option '--frobnicate' (try 'arena --help')\n"},
      {{"--verison"}, "arena: unknown option '--verison'; did you mean '--version'?\n"},
      {{"-V"}, "arena: unknown option '-V'; did you mean '--version'?\n"},
      {{"anything", "-x", "--seed", "1"}, "arena: unknown option '-x' (try 'arena --help')\n"},
      {{"--sed", "--help"}, "arena: unknown option '--sed'; did you mean '--seed'?\n"},
      {{"--help=x"}, "arena: option '--help' takes no value (try 'arena --help')\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments.front());
    std::vector<std::string> command = {ARENA_PROGRAM};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const run_result run = runCommand(command, answers);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, c.error);
  }
}

// Every argument or path that a message quotes, on standard error or in the
// answer to --results, is shown by the name rule: a terminal there gets no
// control from the command line. A long argument is cut short.
TEST(process_test, AMessageQuotesNoControlFromTheCommandLine) {
  const std::string kTry = " (try 'arena --help')";
  const std::string hostile =
      "\x1b]0;t\x07\x9b"
      "2J";
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string output;  // The whole of standard output, but a game's transcript.
    std::string errors;  // All of standard error.
  } kCases[] = {
      {{"--x\x9b"
        "2J\x1b[31mRED\x07"},
       2,
       "",
       "arena: unknown option '--x?2J?[31mRED?'" + kTry + "\n"},
      {{"--" + std::string(std::size_t{100} * 1024, 'x')},
       2,
       "",
       "arena: unknown option '--" + std::string(62, 'x') + "...'" + kTry + "\n"},
      {{"--seed", "1" + hostile},
       2,
       "",
       "arena: invalid seed '1?]0;t??2J': a seed is a number from 0 to 4294967295" + kTry + "\n"},
      {{"x" + hostile, "--no-results"},
       0,
       "*",
       "arena: ignoring argument 'x?]0;t??2J'" + kTry + "\n"},
      {{"--results", "--results-file", "/dev/null/" + hostile},
       1,
       "",
       "arena: cannot read /dev/null/?]0;t??2J: Not a directory\n"},
      {{"--results", "--results-file", "/nonexistent-" + hostile},
       0,
       "No game is kept in /nonexistent-?]0;t??2J yet.\n",
       ""},
      {{"--results-file", "/dev/null/" + hostile},
       0,
       "*",
       "arena: the result was not kept: cannot open /dev/null/?]0;t??2J: Not a directory\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments.front().substr(0, 40));
    std::vector<std::string> command = {ARENA_PROGRAM};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const run_result run = runCommand(command, "Hero\n1\n0\ny\n");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, c.status);
    if (c.output != "*") {
      EXPECT_EQ(run.output, c.output);
    }
    EXPECT_EQ(run.errors, c.errors);
  }
}

// Seeded games whose whole transcripts are kept in tests/seeded: N.in holds
// the answers and N.out what --seed N must print for them, byte for byte;
// N-label.in and N-label.out are a game of the seed N too, such as a name
// that platforms' own width tables pad differently. The Windows build and
// the browser page are checked against the same files.
TEST(process_test, ASeededGameIsTheSameGameEveryTime) {
  std::vector<std::filesystem::path> games;
  for (const auto& entry : std::filesystem::directory_iterator(ARENA_SEEDED_GAMES)) {
    if (entry.path().extension() == ".in") {
      games.push_back(entry.path());
    }
  }
  std::sort(games.begin(), games.end());
  ASSERT_GE(games.size(), 18U) << "the four long games and the fourteen names";
  for (const auto& game : games) {
    SCOPED_TRACE(game.filename().string());
    const std::string stem = game.stem().string();
    const std::string seed = stem.substr(0, stem.find('-'));
    const std::string answers = fileText(game.string());
    ASSERT_FALSE(answers.empty());
    const run_result first = runCommand({ARENA_PROGRAM, "--seed", seed}, answers);
    const run_result again = runCommand({ARENA_PROGRAM, std::string("--seed=") + seed}, answers);
    ASSERT_TRUE(first.finished && again.finished);
    EXPECT_EQ(first.status, 0);
    std::filesystem::path transcript = game;
    EXPECT_EQ(first.output, fileText(transcript.replace_extension(".out").string()));
    EXPECT_EQ(again.output, first.output);
    EXPECT_EQ(first.errors, "");
  }
  const std::string answers = fileText(std::string(ARENA_SEEDED_GAMES) + "/42.in");
  EXPECT_NE(runCommand({ARENA_PROGRAM, "--seed", "43"}, answers).output,
            runCommand({ARENA_PROGRAM, "--seed", "42"}, answers).output);
}

TEST(process_test, ABadSeedIsAnErrorAndNoGame) {
  const std::string kRange = " from 0 to 4294967295 (try 'arena --help')\n";
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } kCases[] = {
      {{"--seed"}, "arena: option '--seed' needs a number" + kRange},
      {{"--seed", "x"}, "arena: invalid seed 'x': a seed is a number" + kRange},
      {{"--seed", "-1"}, "arena: invalid seed '-1': a seed is a number" + kRange},
      {{"--seed", "+1"}, "arena: invalid seed '+1': a seed is a number" + kRange},
      {{"--seed", "4294967296"}, "arena: invalid seed '4294967296': a seed is a number" + kRange},
      {{"--seed", "99999999999999999999"},
       "arena: invalid seed '99999999999999999999': a seed is a number" + kRange},
      {{"--seed", "1x"}, "arena: invalid seed '1x': a seed is a number" + kRange},
      {{"--seed", ""}, "arena: invalid seed '': a seed is a number" + kRange},
      {{"--seed="}, "arena: invalid seed '': a seed is a number" + kRange},
      {{"--seed", " 5"}, "arena: invalid seed ' 5': a seed is a number" + kRange},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments.back());
    std::vector<std::string> command = {ARENA_PROGRAM};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const run_result run = runCommand(command, "Hero\n1\n0\ny\n");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, c.error);
  }
}

// The address sanitizer cannot run under an address-space limit: the test
// below and its helpers are for every other build.
#if !defined(__SANITIZE_ADDRESS__)
namespace {

// Moves data until the output holds text count times in all, or the time is
// up; whether it does.
bool awaitOutput(exchange& pipes, std::string& output, std::string_view text, std::size_t count,
                 std::chrono::steady_clock::time_point deadline) {
  std::size_t seen = 0;
  std::size_t from = 0;
  for (;;) {
    for (std::size_t at = output.find(text, from); at != std::string::npos;
         at = output.find(text, from)) {
      ++seen;
      from = at + text.size();
    }
    if (seen >= count) {
      return true;
    }
    from = std::max(from, output.size() - std::min(output.size(), text.size() - 1));
    if (std::chrono::steady_clock::now() >= deadline || !pipes.step(output)) {
      return false;
    }
  }
}

// The game's address space in kB: when it first waits for an answer, and
// the most it has held once it has answered a whole session and waits for
// more, as it shows by having printed prompt so many times in all.
struct address_space {
  long start = -1;
  long peak = -1;
};

address_space measureAddressSpace(const std::string& session, std::string_view prompt,
                                  std::size_t prompts) {
  int toGame[2];
  int fromGame[2];
  if (pipe(toGame) != 0 || pipe(fromGame) != 0) {
    ADD_FAILURE() << "no pipes";
    return {};
  }
  const int nowhere = open("/dev/null", O_WRONLY);
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "no fork: " << std::strerror(errno);
    return {};
  }
  if (pid == 0) {
    startProgram(toGame, fromGame, nowhere, {ARENA_PROGRAM}, RLIM_INFINITY);
  }
  setpgid(pid, pid);
  close(nowhere);
  close(toGame[0]);
  close(fromGame[1]);
  address_space space;
  {
    exchange pipes(toGame[1], fromGame[0], "", false);
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    if (awaitOutput(pipes, output, "Please input player's name: ", 1, deadline)) {
      space.start = statusKilobytes(pid, "VmSize:");
      pipes.send(session);
      if (awaitOutput(pipes, output, prompt, prompts, deadline)) {
        space.peak = statusKilobytes(pid, "VmPeak:");
      }
    }
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return space;
}

}  // namespace
#endif

// Memory that runs out is a failure, said on standard error with status 1,
// never a game that ends with status 0 and its output gone. The game's
// address space is capped between what it needs to start and what a long
// session needs, both measured first: so the game runs out of memory in
// every build, whatever its libraries take.
TEST(process_test, RunningOutOfMemoryIsAFailureNotSilence) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit";
#else
  // Twenty thousand wrong commands: each shows the status screen again.
  std::string session = "Hero\n1\n";
  for (int i = 0; i < 20000; ++i) {
    session += "x\n";
  }
  const address_space space = measureAddressSpace(session, "0 Exit Game\n", 20001);
  ASSERT_GT(space.start, 0);
  ASSERT_GE(space.peak - space.start, 64)
      << "the session must need memory that the start does not, or no cap falls between them";
  const long growth = space.peak - space.start;
  const std::string quit = session + "0\ny\n";
  const std::string whole = runGame(quit).output;
  ASSERT_TRUE(whole.ends_with("Are you sure to exit? Y/N\n"));
  const struct {
    const char* label;
    long kilobytes;  // The cap on the address space.
    bool enough;
  } kCases[] = {
      {"half way from the start to the peak", space.start + growth / 2, false},
      {"above the peak", space.peak + growth / 2, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.label) + ", " + std::to_string(c.kilobytes) + " kB (start " +
                 std::to_string(space.start) + " kB, peak " + std::to_string(space.peak) + " kB)");
    const run_result run = runCommand({ARENA_PROGRAM}, quit, std::chrono::seconds(60),
                                      static_cast<rlim_t>(c.kilobytes) * 1024);
    ASSERT_TRUE(run.finished);
    if (c.enough) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.errors, "");
      EXPECT_TRUE(run.output == whole) << "the output differs from the uncapped game's";
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.errors, "arena: out of memory\n");
      EXPECT_LT(run.output.size(), whole.size());
      EXPECT_TRUE(whole.starts_with(run.output)) << "what was delivered is not the game's text";
    }
  }
#endif
}

TEST(process_test, APipeGetsANameByteForByte) {
  // Each control character, each control that reorders a line and each byte
  // that is no UTF-8 counts one column, the "?" a terminal shows for it.
  const struct {
    const char* kind;
    std::string name;
    std::string padding;
  } kCases[] = {
      {"controls", "X\x1b]0;PWNED\a\x1b[6n\x7f\xc2\x9b", ""},
      {"raw 8-bit controls, reordering controls and bad bytes",
       "X\x9b"
       "2J\x9d"
       "52;c;QQ==\aY\x9c\xe2\x80\xae\xe2\x81\xa6\xe2\x80\x8f\xd8\x9c\xff\xe5\x8bZ",
       ""},
      {"an override and bad bytes, padded",
       "\xe2\x80\xae"
       "ab\x9b\xff",
       "     "},
      {"every reordering control, padded",
       "\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad"
       "\xe2\x80\xae\xe2\x81\xa6",
       " "},
      {"letters, padded", "Zo\xc3\xab\xe5\x8b\x87", "     "},
      {"letters holding 0x9D and 0x9C, padded",
       "\xe6\x9d\x8e\xc3\x9c"
       "e\xcc\x81",
       "      "},
  };
  // Whatever the locale's character set: a pipe is no terminal to show it.
  for (const char* locale : {"LANG=C.UTF-8", "LANG=C", "LC_ALL=POSIX"}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.kind) + " under " + locale);
      const run_result run = runCommand({"/usr/bin/env", "-u", "LC_ALL", locale, ARENA_PROGRAM},
                                        c.name + "\n1\n0\ny\n");
      ASSERT_TRUE(run.finished);
      EXPECT_EQ(run.status, 0);
      EXPECT_NE(run.output.find("# Player" + c.padding + c.name + "   LV."), std::string::npos)
          << run.output;
    }
  }
}

namespace {

// A folder of the test's own, removed with what it holds.
class scratch_folder {
 public:
  scratch_folder() {
    char name[] = "/tmp/arena-results-XXXXXX";
    path_ = mkdtemp(name) != nullptr ? name : "/nonexistent";
  }
  ~scratch_folder() { runCommand({"/bin/rm", "-rf", path_}, ""); }
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;

  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// A kept line with its time of day put aside, once that is checked to be
// of its shape: 2026-12-18T22:48:05Z.
std::string withoutTheEnd(const std::string& line) {
  const std::size_t at = line.find("\tend=");
  const std::string shape = "dddd-dd-ddTdd:dd:ddZ\t";
  bool shaped = at != std::string::npos && line.size() >= at + 5 + shape.size();
  for (std::size_t i = 0; shaped && i < shape.size(); ++i) {
    const char c = line[at + 5 + i];
    shaped = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(c)) != 0 : c == shape[i];
  }
  if (!shaped) {
    return line + " (no end of its shape)";
  }
  return line.substr(0, at) + "\tend=*" + line.substr(at + 5 + shape.size() - 1);
}

// The C library that the game was built with, as its lines name it.
std::string thisRand() {
#ifdef __GLIBC__
  return "glibc " + std::to_string(__GLIBC__) + "." + std::to_string(__GLIBC_MINOR__);
#else
  return "unknown";
#endif
}

// The value of a kept line's field, as the line writes it; empty for none.
std::string fieldOf(const std::string& line, const std::string& key) {
  const std::string start = "\t" + key + "=";
  const std::size_t at = line.find(start);
  if (at == std::string::npos) {
    return "";
  }
  const std::size_t from = at + start.size();
  return line.substr(from, line.find('\t', from) - from);
}

// A value in the form encoding of an address's query, as the page's
// URLSearchParams writes it: letters, digits and *-._ as they are, a blank
// as "+", every other byte as %XX.
std::string formEncoded(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '*' || c == '-' || c == '.' || c == '_') {
      encoded += c;
    } else if (c == ' ') {
      encoded += '+';
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4U];
      encoded += kHex[byte & 0xfU];
    }
  }
  return encoded;
}

std::string seededAnswers(const char* seed) {
  return fileText(std::string(ARENA_SEEDED_GAMES) + "/" + seed + ".in");
}

std::string winningAnswers() {
  std::string typed = "Hero\n1\n";
  for (int i = 0; i < 600; ++i) {
    typed += "2\n1\n";
  }
  return typed;
}

}  // namespace

// Every ending of a piped game that a results file is named for, and the
// line it leaves there; each replays to the same transcript.
TEST(results_process_test, EachEndingKeepsItsLineWhenAResultsFileIsNamed) {
  const std::string head = "version=" ARENA_VERSION "\tend=*\tname=Hero\t";
  const struct {
    const char* ending;
    std::vector<std::string> arguments;
    std::string typed;
    std::string line;  // Its time aside.
  } kCases[] = {
      {"victory",
       {"--seed", "253"},
       winningAnswers(),
       // The words read, up to the last 2 or 1 that the game took.
       head + "result=victory\tstage=5\tlevel=6\tturns=37\thp=65\tmp=60\tseed=253\tanswers=" +
           "Hero 1" +
           [] {
             std::string words;
             for (int i = 0; i < 18; ++i) {
               words += " 2 1";
             }
             return words + " 2";
           }()},
      {"defeat",
       {"--seed", "42"},
       seededAnswers("42"),
       head + "result=defeat\tstage=1\tlevel=2\tturns=8\thp=-7\tmp=85\tseed=42\tanswers=Hero" +
           " 1 1 1 1 1 1 1 1 1"},
      {"quit",
       {"--seed=0"},
       seededAnswers("0"),
       head + "result=quit\tstage=1\tlevel=2\tturns=2\thp=110\tmp=85\tseed=0\tanswers=Hero 2 1 1 "
              "1 0 y"},
      {"end of input",
       {"--seed", "7"},
       "Hero\n1\n",
       head + "result=eof\tstage=1\tlevel=1\tturns=0\thp=150\tmp=75\tseed=7\tanswers=Hero 1"},
      // No normal attack restarts the chance: no clock reading is kept.
      {"unseeded quit",
       {},
       "Hero\n1\n0\ny\n",
       head + "result=quit\tstage=1\tlevel=1\tturns=0\thp=150\tmp=75\tclock=\trand=" + thisRand() +
           "\twords=Hero 1 0 y"},
      {"unseeded end of input",
       {},
       "Hero\n1\n0\n",
       head + "result=eof\tstage=1\tlevel=1\tturns=0\thp=150\tmp=75\tclock=\trand=" + thisRand() +
           "\twords=Hero 1 0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ending);
    const scratch_folder folder;
    std::vector<std::string> command = {ARENA_PROGRAM, "--results-file", folder / "r"};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const run_result game = runCommand(command, c.typed);
    ASSERT_TRUE(game.finished);
    EXPECT_EQ(game.status, 0);
    EXPECT_EQ(game.errors, "");
    const std::vector<std::string> kept = linesOf(fileText(folder / "r"));
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(withoutTheEnd(kept[0]), c.line);
    const run_result replay =
        runCommand({ARENA_PROGRAM, "--results-file", folder / "r", "--replay", "1"}, "");
    EXPECT_EQ(replay.status, 0);
    EXPECT_EQ(replay.errors, "");
    EXPECT_EQ(replay.output, game.output);
    EXPECT_EQ(linesOf(fileText(folder / "r")).size(), 1U) << "a replay is not kept again";
  }
}

// Games played without a seed, piped, are kept with the clock readings that
// their chance restarted from and this arena's C library, and each replays
// to its own transcript, byte for byte: a quit before any attack, attacks,
// the special attack and the items, a name outside ASCII, a game to its
// end, and one whose readings step from one second to the next.
TEST(results_process_test, UnseededGamesReplayByteForByte) {
  const std::string wait = "sleep 1.1; ";
  const struct {
    const char* game;
    std::string script;  // Sends the answers to the game, "$0".
  } kCases[] = {
      {"a quit before any attack", R"(printf 'Hero\n1\n0\ny\n')"},
      {"attacks, then a quit", R"(printf 'Hero\n1\n1\n1\n1\n0\ny\n')"},
      {"the special attack and the items", R"(printf 'Hero\n1\n2\n3\n4\n1\n2\n1\n0\ny\n')"},
      {"a name outside ASCII", R"(printf '\360\237\230\200 H\n1\n1\n1\n0\ny\n')"},
      {"to the game's end", "yes 1 | head -n 3000 | sed '1s/.*/Hero/'"},
      {"across a second", R"({ printf 'Hero\n1\n1\n'; )" + wait + R"(printf '1\n1\n0\ny\n'; })"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.game);
    const scratch_folder folder;
    const run_result game = runScript(c.script + " | \"$0\" --results-file " + folder / "r", "",
                                      std::chrono::seconds(60));
    ASSERT_TRUE(game.finished);
    EXPECT_EQ(game.status, 0);
    EXPECT_EQ(game.errors, "");
    const std::vector<std::string> kept = linesOf(fileText(folder / "r"));
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(fieldOf(kept[0], "rand"), thisRand());
    EXPECT_NE(kept[0].find("\tclock="), std::string::npos) << kept[0];
    EXPECT_NE(kept[0].find("\twords="), std::string::npos) << kept[0];
    EXPECT_EQ(fieldOf(kept[0], "seed"), "");
    if (std::string(c.game) == "across a second") {
      // The turn of one attack, then two in a later second: the readings
      // step once past the first, as "T,0,S,0*3" with S > 0 (how many
      // readings each turn takes is the opponent's chance).
      const std::string clock = fieldOf(kept[0], "clock");
      std::istringstream items(clock);
      int steps = 0;
      std::string item;
      std::getline(items, item, ',');
      while (std::getline(items, item, ',')) {
        steps += item.starts_with('0') ? 0 : 1;
      }
      EXPECT_EQ(steps, 1) << clock;
    }
    const run_result replay =
        runCommand({ARENA_PROGRAM, "--results-file", folder / "r", "--replay", "1"}, "");
    EXPECT_EQ(replay.status, 0);
    EXPECT_EQ(replay.errors, "");
    EXPECT_EQ(replay.output, game.output);
    EXPECT_EQ(linesOf(fileText(folder / "r")).size(), 1U) << "a replay is not kept again";
    // The same line from another C library still plays, after a notice.
    std::string other = kept[0];
    other.replace(other.find("\trand=") + 6, thisRand().size(), "other libc 1.0");
    std::ofstream(folder / "r", std::ios::app) << other << "\n";
    const run_result elsewhere =
        runCommand({ARENA_PROGRAM, "--results-file", folder / "r", "--replay", "2"}, "");
    EXPECT_EQ(elsewhere.status, 0);
    EXPECT_EQ(elsewhere.errors,
              "arena: game 2 was drawn by the rand of other libc 1.0, and this "
              "arena's is that of " +
                  thisRand() + ": its replay may differ\n");
    const run_result table =
        runCommand({ARENA_PROGRAM, "--results", "--all", "--results-file", folder / "r"}, "");
    EXPECT_NE(table.output.find("     2  elsewhere\n"), std::string::npos) << table.output;
    EXPECT_NE(table.output.find("     1  clock\n"), std::string::npos) << table.output;
  }
}

// A link that the page shares, built as the page builds it from the kept
// line's seed and answers, replays natively to the page's transcript: the
// seeded games that the browser test plays in the page, as a whole link of
// the web or of a file, or as its query alone; no results file is read.
TEST(results_process_test, ASharedLinkReplaysThePagesGame) {
  std::vector<std::string> games;
  for (const auto& entry : std::filesystem::directory_iterator(ARENA_SEEDED_GAMES)) {
    const std::string stem = entry.path().stem().string();
    if (entry.path().extension() == ".in" && stem.starts_with("1-")) {
      games.push_back(stem);
    }
  }
  std::sort(games.begin(), games.end());
  ASSERT_GE(games.size(), 4U);
  const scratch_folder folder;
  for (const std::string& game : games) {
    SCOPED_TRACE(game);
    ASSERT_EQ(runCommand({ARENA_PROGRAM, "--seed", "1", "--results-file", folder / game},
                         seededAnswers(game.c_str()))
                  .status,
              0);
    const std::string line = fileText(folder / game);
    const std::string query = "seed=" + fieldOf(line, "seed") + "&answers=" +
                              formEncoded(fieldOf(line.substr(0, line.size() - 1), "answers"));
    const std::string transcript = fileText(std::string(ARENA_SEEDED_GAMES) + "/" + game + ".out");
    for (const std::string& link : {"https://example.org/arena/index.html?" + query,
                                    "file:///home/player/arena-web/index.html?" + query, query}) {
      const run_result replay =
          runCommand({ARENA_PROGRAM, "--results-file", folder / "none", "--replay", link}, "");
      EXPECT_EQ(replay.status, 0);
      EXPECT_EQ(replay.errors, "");
      EXPECT_EQ(replay.output, transcript);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "none"));
  // A link that shares no game plays none.
  const run_result bad = runCommand({ARENA_PROGRAM, "--replay", "https://example.org/?seed=1"}, "");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.output, "");
  EXPECT_EQ(bad.errors,
            "arena: invalid share link 'https://example.org/?seed=1': it has no "
            "seed=N&answers=... of a game that the page shared (try 'arena --help')\n");
}

TEST(results_process_test, APipeAndNoResultsKeepNothing) {
  const std::string kept = testHome() + "/state/arena/results";
  unlink(kept.c_str());
  const std::string quit = "Hero\n1\n0\ny\n";
  EXPECT_EQ(runGame(quit).status, 0);
  EXPECT_EQ(runCommand({ARENA_PROGRAM, "--no-results"}, quit).status, 0);
  EXPECT_NE(access(kept.c_str(), F_OK), 0) << "a piped game was kept in the player's place";
}

// A piped game holds the ending signals off from its end only when its
// result will be written: it takes over the signals (their handlers' stack
// first) then, and never for a game that keeps nothing, nor for a replay.
TEST(results_process_test, APipedGameWatchesTheSignalsOnlyForAKeepThatWrites) {
  if (const std::string why = whyStraceCannotTrace(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const scratch_folder folder;
  const std::string file = folder / "r";
  const std::string log = folder / "calls";
  const std::string quit = "Hero\n1\n0\ny\n";
  const struct {
    const char* game;
    std::vector<std::string> options;
    std::string typed;
    bool watched;
  } kCases[] = {
      {"no file named", {"--seed", "1"}, quit, false},
      {"no seed, no file named", {}, quit, false},
      {"a file named", {"--seed", "1", "--results-file", file}, quit, true},
      {"a file named, no hero made", {"--seed", "1", "--results-file", file}, "", false},
      {"a kept game replayed", {"--replay", "1", "--results-file", file}, "", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.game);
    std::vector<std::string> command = {"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", kStrace};
    command.insert(command.end(), {"-qq", "-e", "trace=sigaltstack", "-o", log, ARENA_PROGRAM});
    command.insert(command.end(), c.options.begin(), c.options.end());
    const run_result run = runCommand(command, c.typed);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0) << run.errors;
    // The watch's own stack, of 64 KiB: a sanitizer sets one of its own.
    const std::string trace = fileText(log);
    EXPECT_EQ(trace.find("ss_size=65536}, ") != std::string::npos, c.watched) << trace;
  }
}

namespace {

// A socket whose first words are typed, and whose next read is refused:
// its other end is closed with bytes left unread, which resets it.
int socketThatResetsAfter(const std::string& typed) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
    ADD_FAILURE() << "no socket pair: " << std::strerror(errno);
    return -1;
  }
  const bool sent =
      write(ends[1], typed.data(), typed.size()) == static_cast<ssize_t>(typed.size()) &&
      write(ends[0], "x", 1) == 1;
  EXPECT_TRUE(sent);
  close(ends[1]);
  return ends[0];
}

}  // namespace

// A game that a signal or an error ends keeps nothing, though a results file
// is named, and neither does one that ends before its hero is made. Every
// ending but the last comes once the hero is made: only the rule keeps it.
TEST(results_process_test, ASignalAnErrorOrNoHeroKeepNothing) {
  const scratch_folder folder;
  const std::string file = folder / "r";
  const std::string shown = folder / "shown";  // What the game wrote.
  const std::string game = R"("$0" --results-file ")" + file + R"(" > ")" + shown + R"(")";
  const struct {
    const char* ending;
    std::string script;  // Prints the game's exit status.
    std::string typed;   // Read from a socket that is then reset; none for a pipe.
    std::string status;
    std::string errors;
    std::string reached;  // The game showed this, and so got this far.
  } kCases[] = {
      // The game reads from a FIFO that stays open, and is ended at its
      // first command.
      {"a signal",
       R"(mkfifo ")" + folder / "fifo" + R"("; )" + game + R"( < ")" + folder / "fifo" +
           R"(" & exec 5> ")" + folder / "fifo" + R"("; printf 'Hero\n1\n' >&5; )" +
           R"(until grep -q '0 Exit Game' ")" + shown + R"("; do sleep 0.01; done; )" +
           R"(kill -TERM $!; wait $! 2> /dev/null; echo $?)",
       "", "143\n", "", "0 Exit Game"},
      // 512 bytes take the questions, and the first stage's screen is cut.
      {"a write error",
       R"(trap '' XFSZ; ulimit -f 1; printf 'Hero\n1\n0\ny\n' | )" + game + R"(; echo $?)", "",
       "1\n", "arena: write error: File too large\n", "STAGE1"},
      {"a read error", game + "; echo $?", "Hero\n1\n", "1\n",
       "arena: read error: Connection reset by peer\n", "0 Exit Game"},
      {"the end of input at the job", R"(printf 'Hero\n' | )" + game + R"(; echo $?)", "", "0\n",
       "", "3 Mage"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ending);
    const int input = c.typed.empty() ? -1 : socketThatResetsAfter(c.typed);
    const run_result run = runCommand({"/bin/sh", "-c", c.script, ARENA_PROGRAM}, "",
                                      std::chrono::seconds(20), RLIM_INFINITY, input);
    if (input >= 0) {
      close(input);
    }
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.output, c.status);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_NE(fileText(shown).find(c.reached), std::string::npos) << fileText(shown);
    EXPECT_NE(access(file.c_str(), F_OK), 0) << fileText(file);
    unlink(shown.c_str());
    unlink(file.c_str());
  }
}

TEST(results_process_test, FiftyGamesEndingAtOnceKeepFiftyWholeLines) {
  const scratch_folder folder;
  const std::string file = folder / "r";
  const run_result run =
      runScript(R"(for i in $(seq 50); do printf 'Hero%s\n1\n0\ny\n' $i | "$0" --results-file ")" +
                    file + R"(" > /dev/null & done; wait)",
                "", std::chrono::seconds(60));
  ASSERT_TRUE(run.finished);
  const std::vector<std::string> lines = linesOf(fileText(file));
  ASSERT_EQ(lines.size(), 50U);
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    EXPECT_TRUE(withoutTheEnd(line).starts_with("version=" ARENA_VERSION "\tend=*\tname=Hero"))
        << line;
    names.push_back(
        line.substr(line.find("name=") + 5, line.find("\tresult") - line.find("name=")));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "a line came twice";
  const run_result table =
      runCommand({ARENA_PROGRAM, "--results", "--all", "--results-file", file}, "");
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(table.errors, "");
  EXPECT_EQ(linesOf(table.output).size(), 51U);
}

// A game killed at any moment, 500 times over: the file always reads whole,
// and no line kept before a kill is lost. The moments are spread over the
// time that one whole game takes here, measured first (the fastest of three,
// so that one slow start on a busy machine does not stretch every moment),
// so that kills come before, during and after the keeping on a fast build
// and a slow one.
TEST(results_process_test, AWriterKilledAtAnyMomentNeverBreaksTheFile) {
  const scratch_folder folder;
  const std::string file = folder / "r";
  const std::string answers = folder / "answers";
  std::ofstream(answers) << "Hero\n1\n1\n1\n0\ny\n";
  const auto startGame = [&answers, &file] {
    const pid_t game = fork();
    if (game == 0) {
      const int in = open(answers.c_str(), O_RDONLY);
      const int out = open("/dev/null", O_WRONLY);
      dup2(in, STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      setEnvironment({});
      execl(ARENA_PROGRAM, ARENA_PROGRAM, "--seed", "9", "--results-file", file.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    return game;
  };
  auto gameTime = std::chrono::microseconds::max();
  for (int whole = 0; whole < 3; ++whole) {
    const auto began = std::chrono::steady_clock::now();
    const pid_t game = startGame();
    ASSERT_GT(game, 0);
    waitpid(game, nullptr, 0);
    gameTime = std::min(gameTime, std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::steady_clock::now() - began));
  }
  std::mt19937 chance(2026);  // The same moments at every run.
  std::uniform_int_distribution<long> moment(0, gameTime.count() * 6 / 5);
  std::size_t killed = 0;
  for (int run = 0; run < 500; ++run) {
    const pid_t game = startGame();
    ASSERT_GT(game, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(chance)));
    kill(game, SIGKILL);
    int status = 0;
    waitpid(game, &status, 0);
    killed += WIFSIGNALED(status) ? 1 : 0;
  }
  const std::string kept = fileText(file);
  const run_result table =
      runCommand({ARENA_PROGRAM, "--results", "--all", "--results-file", file}, "");
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(table.errors, "") << "a line was left unreadable";
  const std::size_t lines = countOf(kept, "\n");
  EXPECT_EQ(linesOf(table.output).size(), lines + 1);  // And the heading.
  EXPECT_GT(killed, 0U);
  EXPECT_GT(lines, 1U) << "no game was kept but the first: the moments are too short";
  std::printf("a game takes %lld us; %zu of 500 games killed, %zu lines kept\n",
              static_cast<long long>(gameTime.count()), killed, lines);
}

// Results files that no game wrote: each is read safely, in bounded memory,
// with no hang, and says what it could not read.
TEST(results_process_test, HostileResultsFilesAreReadSafely) {
  const scratch_folder folder;
  const std::string good =
      "version=" ARENA_VERSION
      "\tend=2026-12-18T22:48:05Z\tname=Hero\tresult=quit\tstage=1\t"
      "level=1\tturns=0\thp=150\tmp=75\tseed=0\tanswers=Hero 1 0 y\tmood=fine\n";
  std::ofstream empty(folder / "empty");
  empty.close();
  std::string binary;
  std::mt19937 chance(7);
  for (int i = 0; i < 100000; ++i) {
    binary += static_cast<char>(chance());
  }
  std::ofstream(folder / "binary", std::ios::binary) << binary;
  std::ofstream(folder / "unknown") << "junk\n" << good << "\n\n" << good;
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", (folder / "zero").c_str()), 0);
  ASSERT_EQ(mkdir((folder / "folder").c_str(), 0700), 0);
  const run_result big = runScript(R"(head -c 100000000 /dev/zero | tr '\0' a > ")" +
                                       folder / "big" + R"("; echo >> ")" + folder / "big" + R"(")",
                                   "", std::chrono::seconds(120));
  ASSERT_TRUE(big.finished);
  const std::string table = "Rank  Name        Result   Stage   Turns  Ended (UTC)  Game  Replay\n";
  const struct {
    std::string file;
    int status;
    std::string output;
    std::string errors;
  } kCases[] = {
      {"empty", 0, "No game is kept in " + folder / "empty" + " yet.\n", ""},
      {"unknown", 0,
       table + "   1  Hero        quit         1       0  2026-12-18      2  0\n"
               "   2  Hero        quit         1       0  2026-12-18      5  0\n",
       "arena: skipped 1 line that cannot be read in " + folder / "unknown" + "\n"},
      {"big", 0, "No game is kept in " + folder / "big" + " yet.\n",
       "arena: skipped 1 line that cannot be read in " + folder / "big" + "\n"},
      {"fifo", 1, "", "arena: cannot read " + folder / "fifo" + ": it is not a regular file\n"},
      {"zero", 1, "",
       "arena: cannot read " + folder / "zero" + ": it is a symbolic link, not a regular file\n"},
      {"folder", 1, "", "arena: cannot read " + folder / "folder" + ": it is not a regular file\n"},
      // CI runs as root, for whom no mode forbids a read: a path through a
      // regular file cannot be read by anyone.
      {"empty/results", 1, "",
       "arena: cannot read " + folder / "empty/results" + ": Not a directory\n"},
  };
  const run_result normal =
      runCommand({ARENA_PROGRAM, "--results", "--results-file", folder / "empty"}, "");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const run_result run =
        runCommand({ARENA_PROGRAM, "--results", "--results-file", folder / c.file}, "",
                   std::chrono::seconds(60));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_LT(run.peakKilobytes, normal.peakKilobytes + 2048);
  }
  const run_result binaryRun =
      runCommand({ARENA_PROGRAM, "--results", "--results-file", folder / "binary"}, "");
  EXPECT_EQ(binaryRun.status, 0);
  EXPECT_EQ(binaryRun.output, "No game is kept in " + folder / "binary" + " yet.\n");
  EXPECT_TRUE(binaryRun.errors.starts_with("arena: skipped ")) << binaryRun.errors;
  const run_result replay =
      runCommand({ARENA_PROGRAM, "--replay", "5", "--results-file", folder / "unknown"}, "");
  EXPECT_EQ(replay.status, 0);
  EXPECT_EQ(replay.output, runCommand({ARENA_PROGRAM, "--seed", "0"}, "Hero 1 0 y").output);
  for (const char* file : {"fifo", "zero", "folder", "big"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(runCommand({ARENA_PROGRAM, "--replay", "1", "--results-file", folder / file}, "",
                         std::chrono::seconds(60))
                  .status,
              1);
  }
}

// A file of many games: the table of the best holds ten of them, and the
// table of every game 16 bytes a game, not their lines, nor the table that
// it writes, which goes out as it is made. Every game is in it once, the
// newest first, with its own rank and its replay's mark; a write refused on
// the way is an error.
TEST(results_process_test, TheTablesOfAManyGamesFileStayInBoundedMemory) {
  const scratch_folder folder;
  const std::string file = folder / "r";
  constexpr int kGames = 200000;
  const std::string head = "version=" ARENA_VERSION "\tend=2026-12-18T22:48:05Z\tname=Hero";
  {
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < kGames; ++i) {
      std::string line = head;
      line += std::to_string(i);
      line += "\tresult=defeat\tstage=";
      line += std::to_string(1 + i % 5);
      line += "\tlevel=1\tturns=";
      line += std::to_string(i % 1000);
      line += "\thp=0\tmp=0";
      // Replays of each kind: a seed, clock readings (a thousand, each
      // held while its line is read, never longer), and none.
      if (i % 3 == 0) {
        line += "\tseed=" + std::to_string(i) + "\tanswers=Hero 1 0 y";
      } else if (i % 3 == 1) {
        line += "\tclock=1766140800,0*1023\trand=other libc 1.0\twords=Hero 1 0 y";
      }
      out << line << '\n';
    }
  }
  const auto replayOf = [](int number) {
    const int i = number - 1;
    return i % 3 == 0 ? std::to_string(i) : i % 3 == 1 ? "elsewhere" : "old line";
  };
  const run_result normal =
      runCommand({ARENA_PROGRAM, "--results", "--results-file", folder / "none"}, "");
  const run_result top = runCommand({ARENA_PROGRAM, "--results", "--results-file", file}, "",
                                    std::chrono::seconds(120));
  ASSERT_TRUE(top.finished);
  EXPECT_EQ(top.status, 0);
  EXPECT_EQ(linesOf(top.output).size(), 11U);
  // The address sanitizer holds freed memory back (its quarantine): the
  // bounds are for every other build.
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kBounded = false;
#else
  constexpr bool kBounded = true;
#endif
  if constexpr (kBounded) {
    EXPECT_LT(top.peakKilobytes, normal.peakKilobytes + 2048);
  }
  const run_result all = runCommand({ARENA_PROGRAM, "--results", "--all", "--results-file", file},
                                    "", std::chrono::seconds(120));
  ASSERT_TRUE(all.finished);
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.errors, "");
  if constexpr (kBounded) {
    // 16 bytes a game, and 2 MiB for the rest.
    EXPECT_LT(all.peakKilobytes, normal.peakKilobytes + kGames * 16 / 1024 + 2048);
  }
  const std::vector<std::string> rows = linesOf(all.output);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kGames) + 1);
  std::vector<bool> ranked(kGames + 1, false);
  for (int row = 1; row <= kGames; ++row) {
    const std::string& text = rows[static_cast<std::size_t>(row)];
    ASSERT_EQ(tableGameNumber(text), static_cast<std::size_t>(kGames + 1 - row)) << text;
    ASSERT_TRUE(text.ends_with("  " + replayOf(kGames + 1 - row))) << text;
    const int rank = std::stoi(text);
    ASSERT_TRUE(rank >= 1 && rank <= kGames && !ranked[static_cast<std::size_t>(rank)]) << text;
    ranked[static_cast<std::size_t>(rank)] = true;
  }
  const run_result full =
      runScript(R"(exec "$0" --results --all --results-file ")" + file + R"(" 2>&1 > /dev/full)",
                "", std::chrono::seconds(120));
  ASSERT_TRUE(full.finished);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.output, "arena: write error: No space left on device\n");
}

// A kept name is shown in the table by the game's rule, to a pipe as to a
// terminal: a raw OSC and ST (escaped in the file), a right-to-left
// override and a byte that is no UTF-8 are each a "?".
TEST(results_process_test, TheTableShowsNoNameThatCouldDriveOrReorderATerminal) {
  const scratch_folder folder;
  const std::string line = "version=" ARENA_VERSION
                           "\tend=2026-12-18T22:48:05Z\tresult=quit\tstage=1\t"
                           "level=1\tturns=0\thp=150\tmp=75\tname=";
  std::ofstream(folder / "results", std::ios::binary) << line << "He\\x9d0;t\\x9cro\n"
                                                      << line
                                                      << "\xe2\x80\xae"
                                                         "ab\xe2\x81\xa6\\xff\n"
                                                      << line << "Zo\xc3\xab\xe5\x8b\x87\n";
  const run_result run =
      runCommand({ARENA_PROGRAM, "--results", "--results-file", folder / "results"}, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.output,
      "Rank  Name        Result   Stage   Turns  Ended (UTC)  Game  Replay\n"
      "   1  He?0;t?ro   quit         1       0  2026-12-18      1  old line\n"
      "   2  ?ab??       quit         1       0  2026-12-18      2  old line\n"
      "   3  Zo\xc3\xab\xe5\x8b\x87       quit         1       0  2026-12-18      3  old line\n");
  EXPECT_EQ(run.errors, "");
}

// A result that cannot be kept changes nothing of the game but a warning
// after it.
TEST(results_process_test, AResultThatCannotBeKeptChangesNothingButAWarning) {
  const scratch_folder folder;
  std::ofstream(folder / "file") << "x\n";
  const std::string quit = "Hero\n1\n0\ny\n";
  const run_result normal = runCommand({ARENA_PROGRAM, "--no-results"}, quit);
  const struct {
    std::string file;
    std::string why;
  } kCases[] = {
      {"/dev/full", "/dev/full is not a regular file"},
      {folder / "file/results", "cannot open " + folder / "file/results" + ": Not a directory"},
      {folder / "", "cannot open " + folder / "" + ": Is a directory"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const run_result run = runCommand({ARENA_PROGRAM, "--results-file", c.file}, quit);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, normal.output);
    EXPECT_EQ(run.errors, "arena: the result was not kept: " + c.why + "\n");
  }
}

// A limit on the size of files (ulimit -f) never ends a game by SIGXFSZ: a
// result over it is not kept, and says so, with the game's own status; a
// transcript over it is a failed write. No row ignores SIGXFSZ itself.
TEST(results_process_test, AFileSizeLimitIsAFailedWriteNeverTheGamesEnd) {
  const scratch_folder folder;
  const std::string file = folder / "r";
  const std::string quit = "Hero\n1\n0\ny\n";
  const std::string game = R"("$0" --seed 1 --results-file ")" + file + R"(")";
  const struct {
    const char* name;
    std::size_t before;  // The results file's bytes before the game.
    std::string script;  // Prints the game's exit status; ulimit -f counts 512-byte blocks.
    std::string status;
    std::string errors;  // The start of what the game says.
    bool kept;
  } kCases[] = {
      {"room for the line", 100, "ulimit -f 8; " + game + " > /dev/null; echo $?", "0\n", "", true},
      {"the line cut at the limit", 4000, "ulimit -f 8; " + game + " > /dev/null; echo $?", "0\n",
       "arena: the result was not kept: cannot write " + file +
           ": the line was cut short after 96 of ",
       false},
      {"a file at the limit", 4096, "ulimit -f 8; " + game + " > /dev/null; echo $?", "0\n",
       "arena: the result was not kept: cannot write " + file + ": File too large\n", false},
      {"a file over the limit", 5000, "ulimit -f 8; " + game + " > /dev/null; echo $?", "0\n",
       "arena: the result was not kept: cannot write " + file + ": File too large\n", false},
      {"a transcript over the limit", 100,
       R"(f=$(mktemp); ulimit -f 1; )" + game + R"( > "$f"; s=$?; rm "$f"; echo $s)", "1\n",
       "arena: write error: File too large\n", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string before = std::string(c.before - 1, 'x') + "\n";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << before;
    const run_result run = runCommand({"/bin/sh", "-c", c.script, ARENA_PROGRAM}, quit);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.output, c.status);
    EXPECT_TRUE(run.errors.starts_with(c.errors)) << run.errors;
    EXPECT_EQ(run.errors.empty(), c.errors.empty()) << run.errors;
    const std::string after = fileText(file);
    if (c.kept) {
      EXPECT_TRUE(after.starts_with(before)) << after;
      EXPECT_EQ(countOf(after, "\n"), 2U) << after;
      EXPECT_NE(after.find("\tresult=quit\t"), std::string::npos) << after;
    } else {
      EXPECT_EQ(after, before) << "a line not kept is taken back whole";
    }
  }
}

// Every answer that is no game (--help, --version, --results) over the
// limit on a file's size (ulimit -f) is a failed write too, said with status
// 1, never the program's end by SIGXFSZ; with room, it goes out whole.
TEST(results_process_test, AnAnswerOverTheSizeLimitIsAFailedWrite) {
  const scratch_folder folder;
  const std::string file = folder / "r";
  ASSERT_EQ(
      runCommand({ARENA_PROGRAM, "--seed", "1", "--results-file", file}, "Hero\n1\n0\ny\n").status,
      0);
  const std::string answer = folder / "answer";
  for (const std::string& request :
       std::vector<std::string>{"--help", "--version", "--results --results-file " + file,
                                "--results --all --results-file " + file}) {
    for (const int blocks : {1, 64}) {  // Of 512 bytes; the answer file holds 512 already.
      SCOPED_TRACE(request + ", ulimit -f " + std::to_string(blocks));
      std::ofstream(answer, std::ios::binary | std::ios::trunc) << std::string(511, 'x') << "\n";
      std::string script = "ulimit -f " + std::to_string(blocks);
      script += R"(; "$0" )" + request;
      script += R"( >> ")" + answer + R"("; echo $?)";
      const run_result run = runCommand({"/bin/sh", "-c", script, ARENA_PROGRAM}, "");
      ASSERT_TRUE(run.finished);
      if (blocks == 1) {
        EXPECT_EQ(run.output, "1\n");
        EXPECT_EQ(run.errors, "arena: write error: File too large\n");
        EXPECT_EQ(fileText(answer).size(), 512U);
      } else {
        EXPECT_EQ(run.output, "0\n");
        EXPECT_EQ(run.errors, "");
        EXPECT_GT(fileText(answer).size(), 512U);
      }
    }
  }
}

// A signal that comes after a piped game's last answer was read, at each of
// the first steps of the watch that holds it off (its looks at the
// signals' actions), waits for the keep: the transcript is whole, the game
// is kept, and the signal then ends it. strace finds the steps in a game
// without a signal, then sends the signal as the step's call begins.
TEST(results_process_test, ASignalAfterThePipedGamesLastAnswerWaitsForTheKeep) {
  const std::string strace = "/usr/bin/strace";
  if (access(strace.c_str(), X_OK) != 0) {
    GTEST_SKIP() << "strace is not installed";
  }
  if (runCommand({strace, "-qq", "-o", "/dev/null", "/bin/true"}, "").status != 0) {
    GTEST_SKIP() << "strace cannot trace here (ptrace is denied)";
  }
  const scratch_folder folder;
  const std::string file = folder / "r";
  const std::string trace = folder / "trace";
  const std::string quit = "Hero\n1\n0\ny\n";
  const std::string game = R"(ASAN_OPTIONS=detect_leaks=0 ")" + strace + R"(" -qq -o ")" + trace +
                           R"(" -e trace=read,rt_sigaction )";
  const std::string arena = R"( "$0" --seed 1 --results-file ")" + file + R"(")";
  const run_result plain = runCommand({"/bin/sh", "-c", game + arena, ARENA_PROGRAM}, quit);
  ASSERT_EQ(plain.status, 0);
  // The looks at the actions before the last read of the answers.
  const std::vector<std::string> calls = linesOf(fileText(trace));
  std::size_t lastRead = 0;
  for (std::size_t n = 0; n < calls.size(); ++n) {
    if (calls[n].starts_with("read(0,")) {
      lastRead = n;
    }
  }
  const auto before = static_cast<std::size_t>(
      std::count_if(calls.begin(), calls.begin() + static_cast<long>(lastRead),
                    [](const std::string& call) { return call.starts_with("rt_sigaction("); }));
  for (const std::size_t step : {1U, 2U, 8U}) {
    for (const int sig : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE("the look " + std::to_string(step) + " after the last answer, " +
                   strsignal(sig));
      unlink(file.c_str());
      std::string script = game + "-e inject=rt_sigaction:signal=" + std::to_string(sig);
      script += ":when=" + std::to_string(before + step);
      script += arena + "; echo $? >&2";
      const run_result run = runCommand({"/bin/sh", "-c", script, ARENA_PROGRAM}, quit);
      ASSERT_TRUE(run.finished);
      // After the shell's own word of the signal, if it gives one.
      EXPECT_TRUE(run.errors.ends_with("\n" + std::to_string(128 + sig) + "\n") ||
                  run.errors == std::to_string(128 + sig) + "\n")
          << run.errors;
      EXPECT_EQ(run.output, plain.output) << "the transcript was cut";
      EXPECT_EQ(countOf(fileText(file), "\tresult=quit\t"), 1U) << "not kept";
    }
  }
}

// A signal that comes while the game keeps its result, at any of the keep's
// steps, waits for the line to be kept and synced, then ends the game by
// that very signal: a game that reached its end is kept. The signal is
// sent by strace as the step's call begins, at no moment of chance.
TEST(results_process_test, ASignalDuringTheKeepEndsTheGameAfterTheLineIsKept) {
  const std::string strace = kStrace;
  if (const std::string why = whyStraceCannotTrace(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const scratch_folder folder;
  const std::string file = folder / "r";
  for (const char* step : {"flock", "fstatfs", "fsync"}) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
      SCOPED_TRACE(std::string(step) + ", " + strsignal(sig));
      unlink(file.c_str());
      // The game gets the signal as the step's call begins.
      std::string script = R"(printf 'Hero\n1\n0\ny\n' | ")" + strace;
      script += R"(" -f -qq -o /dev/null -e trace=)";
      script += std::string(step) + " -e inject=" + step + ":signal=" + std::to_string(sig);
      script += R"( /usr/bin/env ASAN_OPTIONS=detect_leaks=0 "$0" --seed 1 --results-file ")";
      script += file + R"(" > /dev/null; echo $?)";
      const run_result run = runCommand({"/bin/sh", "-c", script, ARENA_PROGRAM}, "");
      ASSERT_TRUE(run.finished);
      EXPECT_EQ(run.output, std::to_string(128 + sig) + "\n");
      const std::vector<std::string> lines = linesOf(fileText(file));
      ASSERT_EQ(lines.size(), 1U) << fileText(file);
      EXPECT_NE(lines.front().find("\tresult=quit\t"), std::string::npos) << lines.front();
      EXPECT_TRUE(fileText(file).ends_with("\n"));
    }
  }
}

// Keeping the pinned seeded games, then replaying them, gives their pinned
// transcripts; a line of another version replays after a notice.
TEST(results_process_test, KeptSeededGamesReplayToTheirPinnedTranscripts) {
  const scratch_folder folder;
  const std::string file = folder / "r";
  // N.in, or N-label.in, is played with --seed N and prints N.out (N-label.out).
  std::vector<std::string> games;
  for (const auto& entry : std::filesystem::directory_iterator(ARENA_SEEDED_GAMES)) {
    if (entry.path().extension() == ".in") {
      games.push_back(entry.path().stem().string());
    }
  }
  std::sort(games.begin(), games.end());
  ASSERT_GE(games.size(), 4U);
  for (const std::string& game : games) {
    const std::string seed = game.substr(0, game.find('-'));
    ASSERT_EQ(runCommand({ARENA_PROGRAM, "--seed", seed, "--results-file", file},
                         seededAnswers(game.c_str()))
                  .status,
              0);
  }
  for (std::size_t n = 0; n < games.size(); ++n) {
    SCOPED_TRACE(games[n]);
    const run_result replay =
        runCommand({ARENA_PROGRAM, "--results-file", file, "--replay", std::to_string(n + 1)}, "");
    EXPECT_EQ(replay.status, 0);
    EXPECT_EQ(replay.errors, "");
    EXPECT_EQ(replay.output, fileText(std::string(ARENA_SEEDED_GAMES) + "/" + games[n] + ".out"));
  }
  // The line of seed 42 again, as another version kept it.
  const auto fortyTwo = std::find(games.begin(), games.end(), "42") - games.begin();
  std::string other = linesOf(fileText(file))[static_cast<std::size_t>(fortyTwo)];
  other.replace(0, other.find('\t'), "version=0.1.0");
  std::ofstream(file, std::ios::app) << other << "\n";
  const std::string last = std::to_string(games.size() + 1);
  const run_result old =
      runCommand({ARENA_PROGRAM, "--results-file=" + file, "--replay=" + last}, "");
  EXPECT_EQ(old.status, 0);
  EXPECT_EQ(old.errors, "arena: game " + last + " was kept by arena 0.1.0, and this is arena " +
                            ARENA_VERSION + ": its replay may differ\n");
  EXPECT_EQ(old.output, fileText(std::string(ARENA_SEEDED_GAMES) + "/42.out"));
  const std::string past = std::to_string(games.size() + 2);
  const run_result missing =
      runCommand({ARENA_PROGRAM, "--results-file", file, "--replay", past}, "");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.output, "");
  EXPECT_EQ(missing.errors, "arena: " + file + " has no game " + past + "\n");
}

TEST(results_process_test, OptionsThatCannotGoTogetherAreRefused) {
  const std::string kTry = " (try 'arena --help')\n";
  const std::string kShows =
      "arena: '--results' shows kept games and plays none: it takes no "
      "'--seed', '--replay' or '--no-results'" +
      kTry;
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } kCases[] = {
      {{"--replay"}, "arena: option '--replay' needs a game's number" + kTry},
      {{"--replay", "0"},
       "arena: invalid game number '0': a game's number is its line in the "
       "results file, from 1" +
           kTry},
      {{"--replay=x"},
       "arena: invalid game number 'x': a game's number is its line in the "
       "results file, from 1" +
           kTry},
      {{"--replay", "-1"},
       "arena: invalid game number '-1': a game's number is its line in the "
       "results file, from 1" +
           kTry},
      {{"--results", "--seed", "1"}, kShows},
      {{"--results", "--replay", "1"}, kShows},
      {{"--results", "--no-results"}, kShows},
      {{"--all"}, "arena: option '--all' goes with '--results'" + kTry},
      {{"--replay", "1", "--all"}, "arena: option '--all' goes with '--results'" + kTry},
      {{"--seed", "1", "--replay", "1"},
       "arena: '--replay' plays a kept game with its own seed: it takes no '--seed'" + kTry},
      {{"--no-results", "--results-file", "f"},
       "arena: '--no-results' keeps nothing: it takes no '--results-file'" + kTry},
      {{"--results-file"}, "arena: option '--results-file' needs a file" + kTry},
      {{"--results-file="}, "arena: option '--results-file' needs a file" + kTry},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    std::vector<std::string> command = {ARENA_PROGRAM};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const run_result run = runCommand(command, "Hero\n1\n0\ny\n");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, c.error);
  }
}
