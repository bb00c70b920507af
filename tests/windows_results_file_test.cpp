#include "results/windows/windows_results_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "noisy_allocations.h"
#include "results_file_parts.h"

namespace {

namespace fs = std::filesystem;

// What the system says of an error, as one line without its full stop.
std::string wordsOf(DWORD error) {
  char text[512] = {};
  const DWORD size = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                    nullptr, error, 0, text, sizeof text, nullptr);
  std::string words(text, size);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) {
    words.pop_back();
  }
  return words;
}

std::string readAll(results_file& file) {
  std::string bytes;
  std::string why;
  switch (file.read([&bytes](std::string_view piece) { bytes += piece; }, why)) {
    case results_file::read_status::read: return "read:" + bytes;
    case results_file::read_status::missing: return "missing";
    case results_file::read_status::failed: return "failed:" + why;
  }
  return "";
}

std::string contentsOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The system's calls, but for what a test scripts: a lock that another
// holds for so many tries or that the file system does not have, a write
// cut short by a full disk or failed after some of its bytes, a failed sync,
// a take-back that fails, a pause that takes longer than it asks.
class scripted_file_calls : public windows_file_calls {
 public:
  BOOL lockFileEx(HANDLE file, DWORD flags, DWORD size, OVERLAPPED* at) override {
    ++lockTries;
    if (lockTries <= busyTries) {
      SetLastError(ERROR_LOCK_VIOLATION);
      return FALSE;
    }
    if (lockError != ERROR_SUCCESS) {
      SetLastError(lockError);
      return FALSE;
    }
    return windows_file_calls::lockFileEx(file, flags, size, at);
  }
  BOOL writeFile(HANDLE file, const char* bytes, DWORD size, DWORD* put) override {
    if (beforeWrite) {
      beforeWrite();
    }
    if (!cutAfter) {
      return windows_file_calls::writeFile(file, bytes, size, put);
    }
    const BOOL wrote = windows_file_calls::writeFile(file, bytes, std::min(size, *cutAfter), put);
    if (wrote != 0 && writeError != ERROR_SUCCESS) {
      SetLastError(writeError);
      return FALSE;
    }
    return wrote;
  }
  BOOL flushFileBuffers(HANDLE file) override {
    if (flushError != ERROR_SUCCESS) {
      SetLastError(flushError);
      return FALSE;
    }
    return windows_file_calls::flushFileBuffers(file);
  }
  void sleep(DWORD milliseconds) override {
    ++pauses;
    if (pauseTakes) {
      clock += *pauseTakes;
    }
    if (onPause) {
      onPause();
      return;  // The test's own hook stands for the pause.
    }
    if (!pauseTakes) {
      windows_file_calls::sleep(milliseconds);
    }
  }
  ULONGLONG getTickCount64() override {
    return pauseTakes ? clock : windows_file_calls::getTickCount64();
  }
  HANDLE reOpenFile(HANDLE file, DWORD access, DWORD share, DWORD flags) override {
    ++reOpens;
    if (reOpenError != ERROR_SUCCESS) {
      SetLastError(reOpenError);
      return INVALID_HANDLE_VALUE;
    }
    return windows_file_calls::reOpenFile(file, access, share, flags);
  }
  BOOL setFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, void* info,
                                  DWORD size) override {
    if (endError != ERROR_SUCCESS) {
      SetLastError(endError);
      return FALSE;
    }
    return windows_file_calls::setFileInformationByHandle(file, kind, info, size);
  }

  int busyTries = 0;                 // So many first tries find the lock held.
  DWORD lockError = ERROR_SUCCESS;   // Then every try fails so, unless ERROR_SUCCESS.
  std::optional<DWORD> cutAfter;     // A write puts so many bytes at most...
  DWORD writeError = ERROR_SUCCESS;  // ...and then fails so, unless ERROR_SUCCESS.
  DWORD flushError = ERROR_SUCCESS;
  std::function<void()> beforeWrite;
  std::function<void()> onPause;
  // When set, the clock is the test's own: each pause moves it on by so many
  // milliseconds, whatever the pause asked for, and returns at once.
  std::optional<DWORD> pauseTakes;
  ULONGLONG clock = 5'000'000;
  DWORD reOpenError = ERROR_SUCCESS;  // The take-back's handle cannot be had so,
  DWORD endError = ERROR_SUCCESS;     // or the file's end cannot be put back so.
  int lockTries = 0;
  int pauses = 0;
  int reOpens = 0;
};

class windows_results_file_test : public testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() / ("arena-results-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

}  // namespace

TEST_F(windows_results_file_test, LinesAreAppendedWholeInAFolderOfTheirOwn) {
  const fs::path arena = folder_ / "arena";
  windows_results_file file((arena / "results").wstring(), arena.wstring());
  EXPECT_EQ(readAll(file), "missing");
  ASSERT_EQ(file.append("one\n"), std::nullopt);
  ASSERT_EQ(file.append("two\n"), std::nullopt);
  EXPECT_EQ(readAll(file), "read:one\ntwo\n");
  std::ofstream(arena / "results", std::ios::app | std::ios::binary) << "cut sho";
  ASSERT_EQ(file.append("three\n"), std::nullopt);
  EXPECT_EQ(readAll(file), "read:one\ntwo\ncut sho\t\nthree\n");
}

// A part of the file is read where it lies and no further: a part past the
// end is nothing, and one over the end is cut at it.
TEST_F(windows_results_file_test, APartIsReadWhereItLiesAndNoFurther) {
  const fs::path path = folder_ / "results";
  const std::string bytes = numberedLines();
  std::ofstream(path, std::ios::binary) << bytes;
  windows_results_file file(path.wstring(), L"");
  for (const results_file_part& c : partsOf(bytes)) {
    SCOPED_TRACE(std::to_string(c.from) + "+" + std::to_string(c.size));
    std::string part;
    std::string why;
    EXPECT_EQ(file.readPart(
                  c.from, c.size, [&part](std::string_view piece) { part += piece; }, why),
              results_file::read_status::read);
    EXPECT_EQ(part, bytesOfPart(bytes, c));
  }
  std::string why;
  windows_results_file missing((folder_ / "none").wstring(), L"");
  EXPECT_EQ(missing.readPart(
                0, 10, [](std::string_view) {}, why),
            results_file::read_status::missing);
}

TEST_F(windows_results_file_test, AFolderIsNoResultsFile) {
  windows_results_file file(folder_.wstring(), L"");
  EXPECT_NE(file.append("one\n"), std::nullopt);
  EXPECT_EQ(readAll(file).rfind("failed:", 0), 0U);
  std::ofstream(folder_ / "file") << "x\n";
  windows_results_file below((folder_ / "file" / "arena" / "results").wstring(),
                             (folder_ / "file" / "arena").wstring());
  EXPECT_NE(below.append("one\n"), std::nullopt);
}

// Each reason is that of the call that failed, though the words around it
// are put together after the call, and an allocation may change the last
// error.
TEST_F(windows_results_file_test, EachReasonIsThatOfTheCallThatFailed) {
  std::ofstream(folder_ / "file") << "x\n";
  const fs::path folder = folder_ / "file" / "arena";
  windows_results_file below((folder / "results").wstring(), folder.wstring());
  const fs::path missing = folder_ / "missing" / "results";
  windows_results_file nowhere(missing.wstring(), L"");
  std::optional<std::string> notMade;
  std::optional<std::string> notOpened;
  {
    const noisy_allocations noise;
    notMade = below.append("one\n");
    notOpened = nowhere.append("one\n");
  }
  EXPECT_EQ(notMade,
            "cannot make the folder " + folder.string() + ": " + wordsOf(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(notOpened, "cannot open " + missing.string() + ": " + wordsOf(ERROR_PATH_NOT_FOUND));
}

// Games that end at once after a line cut short: one ends it (kCutLineEnd) before
// its line, and every other finds the file ending in one, since each looks
// at the last byte only while it holds the file. No line is lost, and no
// empty line comes between two.
TEST_F(windows_results_file_test, GamesEndingAtOnceAfterACutLinePutNoEmptyLine) {
  const fs::path path = folder_ / "results";
  std::ofstream(path, std::ios::binary) << "cut sho";
  constexpr std::size_t kGames = 50;
  std::vector<std::optional<std::string>> refusals(kGames);
  std::atomic<std::size_t> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> games;
  for (std::size_t i = 0; i < kGames; ++i) {
    games.emplace_back([&, i] {
      windows_results_file file(path.wstring(), L"");
      ++ready;
      while (!go) {
        std::this_thread::yield();
      }
      refusals[i] = file.append("game " + std::to_string(i) + "\n");
    });
  }
  while (ready < kGames) {
    std::this_thread::yield();
  }
  go = true;
  for (std::thread& game : games) {
    game.join();
  }
  EXPECT_EQ(refusals, std::vector<std::optional<std::string>>(kGames));
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), kGames + 1);
  EXPECT_EQ(lines.front(), "cut sho\t");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 0) << "an empty line";
}

// What went in of a line that a full disk cut short, or that failed or could
// not be synced, is taken out again in the game's turn, so that a game said
// not to be kept never reads as one; the lines before it stay as they were.
TEST_F(windows_results_file_test, ALineNotKeptIsTakenBack) {
  struct fault {
    const char* name;
    std::optional<DWORD> cutAfter;
    DWORD writeError;
    DWORD flushError;
    std::string said;  // After "cannot ... <file>: ".
  };
  const std::vector<fault> faults = {
      {"cut short", 3, ERROR_SUCCESS, ERROR_SUCCESS,
       "write: the line was cut short after 3 of 11 bytes"},
      {"nothing went in", 0, ERROR_SUCCESS, ERROR_SUCCESS,
       "write: the line was cut short after 0 of 11 bytes"},
      {"a full disk after some bytes", 5, ERROR_DISK_FULL, ERROR_SUCCESS,
       "write: " + wordsOf(ERROR_DISK_FULL)},
      {"a failed sync", std::nullopt, ERROR_SUCCESS, ERROR_WRITE_FAULT,
       "sync: " + wordsOf(ERROR_WRITE_FAULT)},
  };
  const fs::path path = folder_ / "results";
  for (const fault& each : faults) {
    SCOPED_TRACE(each.name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "one\ntwo\n";
    scripted_file_calls calls;
    calls.cutAfter = each.cutAfter;
    calls.writeError = each.writeError;
    calls.flushError = each.flushError;
    windows_results_file file(path.wstring(), L"", calls);
    const std::string verb = each.said.substr(0, each.said.find(':'));
    EXPECT_EQ(file.append("game three\n"),
              "cannot " + verb + " " + path.string() + each.said.substr(verb.size()));
    EXPECT_EQ(contentsOf(path), "one\ntwo\n");
    windows_results_file whole(path.wstring(), L"");
    ASSERT_EQ(whole.append("four\n"), std::nullopt);
    EXPECT_EQ(contentsOf(path), "one\ntwo\nfour\n");
  }
}

// A take-back that fails leaves what went in of the line, which may then
// read as a game: the game says so in the same line, with the reason. One
// that works, and a line of which nothing went in, say only why the game
// was not kept.
TEST_F(windows_results_file_test, ATakeBackThatFailsIsSaid) {
  const fs::path path = folder_ / "results";
  const std::string stays = ", and what went in could not be taken out again: ";
  const std::string cut = "write " + path.string() + ": the line was cut short after ";
  const std::string sync = "sync " + path.string() + ": " + wordsOf(ERROR_WRITE_FAULT);
  struct fault {
    const char* name;
    std::optional<DWORD> cutAfter;
    DWORD writeError;
    DWORD flushError;
    DWORD reOpenError;
    DWORD endError;
    std::string said;  // After "cannot ".
    std::string kept;
    int reOpens;
  };
  const std::vector<fault> faults = {
      {"a failed sync, no handle to take it back", std::nullopt, ERROR_SUCCESS, ERROR_WRITE_FAULT,
       ERROR_ACCESS_DENIED, ERROR_SUCCESS, sync + stays + wordsOf(ERROR_ACCESS_DENIED),
       "one\ngame\n", 1},
      {"a failed sync, its end not put back", std::nullopt, ERROR_SUCCESS, ERROR_WRITE_FAULT,
       ERROR_SUCCESS, ERROR_NOT_READY, sync + stays + wordsOf(ERROR_NOT_READY), "one\ngame\n", 1},
      {"a failed sync, taken back", std::nullopt, ERROR_SUCCESS, ERROR_WRITE_FAULT, ERROR_SUCCESS,
       ERROR_SUCCESS, sync, "one\n", 1},
      {"a cut line, not taken back", 3, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS,
       ERROR_DISK_FULL, cut + "3 of 5 bytes" + stays + wordsOf(ERROR_DISK_FULL), "one\ngam", 1},
      {"a full disk after some bytes, not taken back", 2, ERROR_DISK_FULL, ERROR_SUCCESS,
       ERROR_ACCESS_DENIED, ERROR_SUCCESS,
       "write " + path.string() + ": " + wordsOf(ERROR_DISK_FULL) + stays +
           wordsOf(ERROR_ACCESS_DENIED),
       "one\nga", 1},
      {"nothing went in", 0, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_SUCCESS,
       cut + "0 of 5 bytes", "one\n", 0},
  };
  for (const fault& each : faults) {
    SCOPED_TRACE(each.name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "one\n";
    scripted_file_calls calls;
    calls.cutAfter = each.cutAfter;
    calls.writeError = each.writeError;
    calls.flushError = each.flushError;
    calls.reOpenError = each.reOpenError;
    calls.endError = each.endError;
    windows_results_file file(path.wstring(), L"", calls);
    std::optional<std::string> said;
    {
      const noisy_allocations noise;
      said = file.append("game\n");
    }
    EXPECT_EQ(said, "cannot " + each.said);
    EXPECT_EQ(calls.reOpens, each.reOpens);
    EXPECT_EQ(contentsOf(path), each.kept);
  }
}

// A line that was cut before this game came, and is not this game's to take
// back, stays; the take-back of this game's own line leaves it as it was,
// and the next line starts on a line of its own.
TEST_F(windows_results_file_test, ATakeBackLeavesAnotherGamesCutLine) {
  const fs::path path = folder_ / "results";
  std::ofstream(path, std::ios::binary) << "one\ncut sho";
  scripted_file_calls calls;
  calls.cutAfter = 4;
  windows_results_file file(path.wstring(), L"", calls);
  EXPECT_NE(file.append("game\n"), std::nullopt);
  EXPECT_EQ(contentsOf(path), "one\ncut sho");
  windows_results_file whole(path.wstring(), L"");
  ASSERT_EQ(whole.append("game\n"), std::nullopt);
  EXPECT_EQ(contentsOf(path), "one\ncut sho\t\ngame\n");
}

// Where the file system has no locks at all, the line goes in as it can and
// is never taken back, since the bytes after its start may be another
// game's; the next line starts on a line of its own. A lock that fails for
// any other reason keeps nothing, and says which call failed.
TEST_F(windows_results_file_test, WithoutLocksALineGoesInAndIsNeverTakenBack) {
  const fs::path path = folder_ / "results";
  for (const DWORD noLocks : {ERROR_NOT_SUPPORTED, ERROR_INVALID_FUNCTION}) {
    SCOPED_TRACE(wordsOf(noLocks));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "one\n";
    scripted_file_calls calls;
    calls.lockError = noLocks;
    windows_results_file file(path.wstring(), L"", calls);
    ASSERT_EQ(file.append("two\n"), std::nullopt);
    const std::string stays =
        ", and what went in could not be taken out again: its file system has no locks";
    calls.cutAfter = 3;
    EXPECT_EQ(file.append("three\n"), "cannot write " + path.string() +
                                          ": the line was cut short after 3 of 6 bytes" + stays);
    calls.cutAfter.reset();
    calls.flushError = ERROR_WRITE_FAULT;
    EXPECT_EQ(file.append("four\n"),
              "cannot sync " + path.string() + ": " + wordsOf(ERROR_WRITE_FAULT) + stays);
    // cppcheck-suppress redundantAssignment ; the file read it, through calls.
    calls.flushError = ERROR_SUCCESS;
    ASSERT_EQ(file.append("five\n"), std::nullopt);
    EXPECT_EQ(calls.reOpens, 0);
    EXPECT_EQ(contentsOf(path), "one\ntwo\nthr\t\nfour\nfive\n");
    EXPECT_EQ(calls.pauses, 0) << "no lock is waited for where there are none";
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "one\n";
  scripted_file_calls calls;
  calls.lockError = ERROR_ACCESS_DENIED;
  windows_results_file file(path.wstring(), L"", calls);
  std::optional<std::string> refused;
  {
    const noisy_allocations noise;
    refused = file.append("two\n");
  }
  EXPECT_EQ(refused, "cannot lock " + path.string() + ": " + wordsOf(ERROR_ACCESS_DENIED));
  EXPECT_EQ(contentsOf(path), "one\n");
}

// A game waits for its turn, trying the lock without waiting on it and
// pausing between tries, for a second at most by the clock, whatever a
// pause takes (a tick of the timer, 15.6 ms, for a pause of 10): a turn that
// comes within the second keeps the line, one at the try when the second
// is up too, and one that never comes keeps nothing, and the game says why,
// in one line. After a pause far past the second, the game tries once more.
TEST_F(windows_results_file_test, AGameWaitsASecondAtMostForItsTurn) {
  const fs::path path = folder_ / "results";
  struct wait {
    DWORD pause;  // What each pause takes, in milliseconds of the test's clock.
    int busyTries;
    std::optional<std::string> said;
    int pauses;
  };
  const std::string held =
      "cannot lock " + path.string() + ": another game has held it for more than a second";
  const std::vector<wait> waits = {
      {10, 0, std::nullopt, 0},   {10, 1, std::nullopt, 1},   {10, 100, std::nullopt, 100},
      {10, 101, held, 100},       {10, 1000, held, 100},      {16, 63, std::nullopt, 63},
      {16, 64, held, 63},         {30, 34, std::nullopt, 34}, {30, 35, held, 34},
      {2000, 1, std::nullopt, 1}, {2000, 2, held, 1},
  };
  for (const wait& each : waits) {
    SCOPED_TRACE(std::to_string(each.busyTries) + " tries, pauses of " +
                 std::to_string(each.pause) + " ms");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "one\n";
    scripted_file_calls calls;
    calls.busyTries = each.busyTries;
    calls.pauseTakes = each.pause;
    windows_results_file file(path.wstring(), L"", calls);
    EXPECT_EQ(file.append("game\n"), each.said);
    EXPECT_EQ(contentsOf(path), each.said ? "one\n" : "one\ngame\n");
    EXPECT_EQ(calls.pauses, each.pauses);
    EXPECT_EQ(calls.lockTries, each.pauses + 1);
  }
}

namespace {

// Another process, this test program again, that holds the results file in
// its turn: its write waits until it is let go on, and then is cut short by
// a full disk, or goes in whole. The two share the file's name and two
// events through the environment.
constexpr const char* kHolderFile = "ARENA_TEST_HOLDER_FILE";
constexpr const char* kHolderEvents = "ARENA_TEST_HOLDER_EVENTS";
constexpr const char* kHolderCut = "ARENA_TEST_HOLDER_CUT";

std::wstring wide(const std::string& narrow) { return {narrow.begin(), narrow.end()}; }

HANDLE holderEvent(const std::string& events, const char* which) {
  return CreateEventW(nullptr, TRUE, FALSE, wide(events + "-" + which).c_str());
}

// Runs this test program as the holder, in a process of its own.
class holder_process {
 public:
  holder_process(const fs::path& file, bool cut)
      : events_("arena-results-holder-" + std::to_string(GetCurrentProcessId())),
        ready_(holderEvent(events_, "ready")),
        letGo_(holderEvent(events_, "go")) {
    SetEnvironmentVariableA(kHolderFile, file.string().c_str());
    SetEnvironmentVariableA(kHolderEvents, events_.c_str());
    SetEnvironmentVariableA(kHolderCut, cut ? "1" : "0");
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
    std::wstring command = L"\"" + self +
                           L"\" --gtest_filter=windows_results_holder.DISABLED_HoldsTheFile "
                           L"--gtest_also_run_disabled_tests";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &startup, &process_) != 0;
    SetEnvironmentVariableA(kHolderFile, nullptr);
    SetEnvironmentVariableA(kHolderEvents, nullptr);
    SetEnvironmentVariableA(kHolderCut, nullptr);
  }
  ~holder_process() {
    letGo();
    if (started_) {
      WaitForSingleObject(process_.hProcess, 60'000);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    CloseHandle(ready_);
    CloseHandle(letGo_);
  }
  holder_process(const holder_process&) = delete;
  holder_process& operator=(const holder_process&) = delete;

  // Whether the holder holds the file, within a minute.
  bool holds() const {
    const HANDLE either[] = {ready_, process_.hProcess};
    return started_ && WaitForMultipleObjects(2, either, FALSE, 60'000) == WAIT_OBJECT_0;
  }
  void letGo() const { SetEvent(letGo_); }
  // Its exit status, once it has ended within a minute; -1 if it has not.
  long ended() const {
    DWORD status = 0;
    if (!started_ || WaitForSingleObject(process_.hProcess, 60'000) != WAIT_OBJECT_0 ||
        GetExitCodeProcess(process_.hProcess, &status) == 0) {
      return -1;
    }
    return static_cast<long>(status);
  }

 private:
  std::string events_;
  HANDLE ready_;
  HANDLE letGo_;
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

}  // namespace

// The holder itself, run only by holder_process: it takes its turn through
// the results file's own code, says it holds the file, and writes once it
// is let go on.
TEST(windows_results_holder, DISABLED_HoldsTheFile) {
  const char* const file = std::getenv(kHolderFile);
  const char* const events = std::getenv(kHolderEvents);
  const char* const cut = std::getenv(kHolderCut);
  if (file == nullptr || events == nullptr || cut == nullptr) {
    GTEST_SKIP() << "run by holder_process";
  }
  const HANDLE ready = holderEvent(events, "ready");
  const HANDLE letGo = holderEvent(events, "go");
  scripted_file_calls calls;
  calls.beforeWrite = [&] {
    SetEvent(ready);
    WaitForSingleObject(letGo, 60'000);
  };
  if (std::string(cut) == "1") {
    calls.cutAfter = 7;
    calls.writeError = ERROR_DISK_FULL;
  }
  windows_results_file results(wide(file), L"", calls);
  const std::optional<std::string> said = results.append("the holder's game\n");
  if (std::string(cut) == "1") {
    EXPECT_EQ(said, "cannot write " + std::string(file) + ": " + wordsOf(ERROR_DISK_FULL));
  } else {
    EXPECT_EQ(said, std::nullopt);
  }
  CloseHandle(ready);
  CloseHandle(letGo);
}

// A game that ends while another process holds the file for longer than
// the wait keeps nothing, says why, and never writes beside the holder:
// the holder's take-back, after a full disk, then takes only its own bytes,
// and a line that the holder keeps is whole. A game whose turn comes within
// the wait, as the holder lets go, keeps its line after the holder's.
TEST_F(windows_results_file_test, AGameNeverWritesBesideAnotherThatHoldsTheFile) {
  const fs::path path = folder_ / "results";
  for (const bool cut : {true, false}) {
    SCOPED_TRACE(cut ? "the holder's line cut short" : "the holder's line whole");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "one\n";
    const holder_process holder(path, cut);
    ASSERT_TRUE(holder.holds());
    windows_results_file file(path.wstring(), L"");
    // Asked on a thread of its own, so that a wait without end fails the
    // test rather than hold it up: the holder is let go on after a minute.
    std::future<std::optional<std::string>> kept =
        std::async(std::launch::async, [&file] { return file.append("game\n"); });
    if (kept.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
      ADD_FAILURE() << "the game waited for its turn for more than a minute";
    }
    holder.letGo();
    EXPECT_EQ(kept.get(),
              "cannot lock " + path.string() + ": another game has held it for more than a second");
    EXPECT_EQ(holder.ended(), 0);
    EXPECT_EQ(contentsOf(path), cut ? "one\n" : "one\nthe holder's game\n");
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "one\n";
  const holder_process holder(path, false);
  ASSERT_TRUE(holder.holds());
  scripted_file_calls calls;
  long holderEnded = -1;
  calls.onPause = [&] {
    if (calls.pauses == 1) {
      holder.letGo();
      holderEnded = holder.ended();
    }
  };
  windows_results_file file(path.wstring(), L"", calls);
  EXPECT_EQ(file.append("game\n"), std::nullopt);
  EXPECT_EQ(holderEnded, 0);
  EXPECT_EQ(contentsOf(path), "one\nthe holder's game\ngame\n");
}
