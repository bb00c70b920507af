// Runs the built program as a player's script would: input through a pipe,
// output collected from a pipe, every run bounded in time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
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

void startProgram(int toGame[2], int fromGame[2], int errors,
                  const std::vector<std::string>& command, rlim_t addressSpace) {
  setpgid(0, 0);  // A group of its own, so that a run out of time is killed whole.
  if (addressSpace != RLIM_INFINITY) {
    const rlimit limit{addressSpace, addressSpace};
    setrlimit(RLIMIT_AS, &limit);
  }
  dup2(toGame[0], STDIN_FILENO);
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
// addressSpace, in bytes, caps the program's address space (RLIMIT_AS).
run_result runCommand(const std::vector<std::string>& command, const std::string& input,
                      std::chrono::seconds limit = std::chrono::seconds(20),
                      rlim_t addressSpace = RLIM_INFINITY) {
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
    startProgram(toGame, fromGame, errors, command, addressSpace);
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

// Runs a shell script in which "$0" is the game; what the script sends to
// descriptor 1 is the output.
run_result runScript(const std::string& script, const std::string& input,
                     std::chrono::seconds limit = std::chrono::seconds(20)) {
  return runCommand({"/bin/sh", "-c", script, ARENA_PROGRAM}, input, limit);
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
  const std::string strace = "/usr/bin/strace";
  if (access(strace.c_str(), X_OK) != 0) {
    GTEST_SKIP() << "strace is not installed";
  }
  if (runCommand({strace, "-qq", "-o", "/dev/null", "/bin/true"}, "").status != 0) {
    GTEST_SKIP() << "strace cannot trace here (ptrace is denied)";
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
  } kCases[] = {
      {R"(exec "$0" 2>&1 > /dev/full)", "arena: write error: No space left on device\n"},
      {R"(exec "$0" 2>&1 >&-)", "arena: write error: Bad file descriptor\n"},
      {R"(trap '' XFSZ; f=$(mktemp); ulimit -f 2; "$0" 2>&1 > "$f"; s=$?; rm "$f"; exit $s)",
       "arena: write error: File too large\n"},
      {R"(exec "$0" 2>&1 < /)", "arena: read error: Is a directory\n"},
      {R"(exec "$0" 2>&1 <&-)", "arena: read error: Bad file descriptor\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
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
  const std::string kHelp = "Usage: arena [--help | -h | --version | --seed N]\n";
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
      {{"--foo"}, transcript, "arena: ignoring unknown option '--foo' (try 'arena --help')\n"},
      {{"--verison"},
       transcript,
       "arena: ignoring unknown option '--verison' (try 'arena --help')\n"},
      {{"--help=x", "-V"},
       transcript,
       "arena: ignoring unknown option '--help=x' (try 'arena --help')\n"
       "arena: ignoring unknown option '-V' (try 'arena --help')\n"},
      {{"anything"}, transcript, "arena: ignoring argument 'anything' (try 'arena --help')\n"},
      {{"--", "--help"}, transcript, "arena: ignoring argument '--help' (try 'arena --help')\n"},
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
  const run_result version = runCommand({ARENA_PROGRAM, "--version"}, "");
  EXPECT_EQ(version.output, "arena " ARENA_VERSION
                            "\n"
                            "Copyright (C) 2026 the arena authors\n"
                            "License MIT: <https://opensource.org/license/mit>\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n");
  const run_result help = runCommand({ARENA_PROGRAM, "--help"}, "");
  for (const char* topic : {"1  attack", "0  exit", "Exit status", "man 6 arena", "-h, --help",
                            "--version", "ignored"}) {
    EXPECT_NE(help.output.find(topic), std::string::npos) << topic;
  }
}

namespace {

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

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
  const std::string name = "X\x1b]0;PWNED\a\x1b[6n\x7f\xc2\x9b";
  const run_result run = runGame(name + "\n1\n0\ny\n");
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.status, 0);
  // Each control character counts one column, as a terminal shows it.
  EXPECT_NE(run.output.find("# Player" + name + "   LV."), std::string::npos) << run.output;
}
