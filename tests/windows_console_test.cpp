#include "terminal/windows/windows_console.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The Windows console at a real console: the game's own screen buffer, read
// back through the console's interface. These tests need a console for their
// standard input and output (.ci/windows-console runs them in one under
// Wine); the pause takes key presses that the test puts in the console's
// input, so nothing waits on a person or on time.

namespace {

// The console's input, where a test puts what a player would type.
HANDLE consoleInput() { return GetStdHandle(STD_INPUT_HANDLE); }

// The buffer that the console shows now: the game's own, while it is up.
class shown_screen {
 public:
  shown_screen()
      : handle_(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr)) {}
  ~shown_screen() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
    }
  }
  shown_screen(const shown_screen&) = delete;
  shown_screen& operator=(const shown_screen&) = delete;

  CONSOLE_SCREEN_BUFFER_INFO info() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    EXPECT_NE(GetConsoleScreenBufferInfo(handle_, &info), 0);
    return info;
  }

  // The text of one row of the buffer, without the blanks that end it.
  std::wstring row(int at) const {
    std::vector<wchar_t> cells(static_cast<std::size_t>(info().dwSize.X));
    DWORD got = 0;
    EXPECT_NE(ReadConsoleOutputCharacterW(handle_, cells.data(), static_cast<DWORD>(cells.size()),
                                          COORD{0, static_cast<SHORT>(at)}, &got),
              0);
    std::wstring text(cells.data(), got);
    text.erase(text.find_last_not_of(L' ') + 1);
    return text;
  }

  // What the console does when its window is resized: a buffer of the new
  // size, reported to the game as an input event.
  void resizeTo(COORD size) const {
    EXPECT_NE(SetConsoleScreenBufferSize(handle_, size), 0);
    INPUT_RECORD record{};
    record.EventType = WINDOW_BUFFER_SIZE_EVENT;
    record.Event.WindowBufferSizeEvent.dwSize = size;
    DWORD put = 0;
    EXPECT_NE(WriteConsoleInputW(consoleInput(), &record, 1, &put), 0);
  }

 private:
  HANDLE handle_;
};

int windowHeight(const CONSOLE_SCREEN_BUFFER_INFO& info) {
  return info.srWindow.Bottom - info.srWindow.Top + 1;
}

// One key event: a key pressed (down) or let go, with the UTF-16 unit that
// it types (0 for none, as for an arrow).
INPUT_RECORD keyEvent(bool down, WORD key, wchar_t unit) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = key;
  record.Event.KeyEvent.uChar.UnicodeChar = unit;
  return record;
}

// Puts key events in the console's input, as a player's typing would.
void putKeys(const std::vector<INPUT_RECORD>& records) {
  DWORD put = 0;
  EXPECT_NE(
      WriteConsoleInputW(consoleInput(), records.data(), static_cast<DWORD>(records.size()), &put),
      0);
  EXPECT_EQ(put, records.size());
}

// A character typed as the console's own keyboard gives it: pressed, then let go.
std::vector<INPUT_RECORD> typed(WORD key, wchar_t unit) {
  return {keyEvent(true, key, unit), keyEvent(false, key, unit)};
}

// A key pressed and let go, for the next pause.
void pressKey() {
  INPUT_RECORD records[2]{};
  for (int i = 0; i < 2; ++i) {
    records[i].EventType = KEY_EVENT;
    records[i].Event.KeyEvent.bKeyDown = i == 0 ? TRUE : FALSE;
    records[i].Event.KeyEvent.wRepeatCount = 1;
    records[i].Event.KeyEvent.wVirtualKeyCode = 'A';
    records[i].Event.KeyEvent.uChar.UnicodeChar = L'a';
  }
  DWORD put = 0;
  EXPECT_NE(WriteConsoleInputW(consoleInput(), records, 2, &put), 0);
}

// A screen of lines, "<label> 0" and on, ended by the pause.
void showScreen(windows_console& con, const std::wstring& label, int lines) {
  con.clear();
  for (int i = 0; i < lines; ++i) {
    con.out() << std::string(label.begin(), label.end()) << ' ' << i << '\n';
  }
  pressKey();
  con.pause();
}

std::wstring line(const std::wstring& label, int number) {
  return label + L' ' + std::to_wstring(number);
}

const std::wstring kPrompt = L"Press any key to continue . . .";

// An emoji panel, or a keyboard layout, types a character past U+FFFF as
// two key events of no key of their own (VK_PACKET), one for each half of
// its surrogate pair: here U+1F600, a grinning face.
constexpr WORD kPacket = 0xE7;  // VK_PACKET, which MinGW's headers may lack.
constexpr wchar_t kHighHalf = 0xD83D;
constexpr wchar_t kLowHalf = 0xDE00;

template <typename... Keys>
std::vector<INPUT_RECORD> joined(const Keys&... keys) {
  std::vector<INPUT_RECORD> all;
  (all.insert(all.end(), keys.begin(), keys.end()), ...);
  return all;
}

class windows_console_test : public testing::Test {
 protected:
  void SetUp() override {
    DWORD mode = 0;
    ASSERT_NE(GetConsoleMode(consoleInput(), &mode), 0) << "the standard input is no console";
    ASSERT_NE(GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode), 0)
        << "the standard output is no console";
    FlushConsoleInputBuffer(consoleInput());
    window_ = windowHeight(shown_screen().info());
  }
  void TearDown() override { FlushConsoleInputBuffer(consoleInput()); }

  int window_ = 0;  // The rows of the console's window.
};

}  // namespace

TEST_F(windows_console_test, ATallScreenKeepsItsTopLineInTheBufferAtThePause) {
  const struct {
    const char* kind;
    int lines;
  } kCases[] = {
      {"a screen that fits the window", 2},
      {"a screen one line too tall with its prompt", window_},
      {"a screen three lines taller than the window", window_ + 3},
      {"a screen of twice the window", 2 * window_},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    windows_console con(0, 1);
    showScreen(con, L"line", c.lines);
    const shown_screen shown;
    const CONSOLE_SCREEN_BUFFER_INFO info = shown.info();
    EXPECT_GT(info.dwSize.Y, c.lines + 1) << "the buffer has room for the whole screen";
    EXPECT_GT(info.dwSize.Y, windowHeight(info)) << "the buffer has rows beyond the window";
    EXPECT_EQ(shown.row(0), line(L"line", 0));
    EXPECT_EQ(shown.row(c.lines - 1), line(L"line", c.lines - 1));
    EXPECT_EQ(shown.row(c.lines), kPrompt);
    // The window follows the cursor, on the prompt's line.
    EXPECT_EQ(info.dwCursorPosition.Y, c.lines);
    EXPECT_LE(info.srWindow.Top, info.dwCursorPosition.Y);
    EXPECT_GE(info.srWindow.Bottom, info.dwCursorPosition.Y);
    con.close();
  }
}

TEST_F(windows_console_test, AClearAfterATallScreenStartsTheNextAtTheTopOfTheBuffer) {
  windows_console con(0, 1);
  showScreen(con, L"tall", 2 * window_);
  showScreen(con, L"short", 2);
  const shown_screen shown;
  const CONSOLE_SCREEN_BUFFER_INFO info = shown.info();
  EXPECT_EQ(info.srWindow.Top, 0) << "the window is back on the first row";
  EXPECT_EQ(shown.row(0), line(L"short", 0));
  EXPECT_EQ(shown.row(1), line(L"short", 1));
  EXPECT_EQ(shown.row(2), kPrompt);
  for (int row = 3; row <= 2 * window_; ++row) {
    EXPECT_EQ(shown.row(row), L"") << "row " << row << " of the tall screen is blanked";
  }
  con.close();
}

TEST_F(windows_console_test, AResizeAtThePauseFitsTheBufferAgainAndDrawsTheWholeScreen) {
  windows_console con(0, 1);
  con.clear();
  const int lines = window_ + 3;
  for (int i = 0; i < lines; ++i) {
    con.out() << "line " << i << '\n';
  }
  {
    // The console makes the buffer the window's size, as a resize can.
    const shown_screen shown;
    const CONSOLE_SCREEN_BUFFER_INFO before = shown.info();
    shown.resizeTo(COORD{static_cast<SHORT>(before.srWindow.Right - before.srWindow.Left + 1),
                         static_cast<SHORT>(windowHeight(before))});
  }
  pressKey();
  con.pause();
  const shown_screen shown;
  const CONSOLE_SCREEN_BUFFER_INFO info = shown.info();
  EXPECT_GT(info.dwSize.Y, windowHeight(info)) << "the buffer has rows beyond the window again";
  EXPECT_EQ(shown.row(0), line(L"line", 0));
  EXPECT_EQ(shown.row(lines - 1), line(L"line", lines - 1));
  EXPECT_EQ(shown.row(lines), kPrompt);
  con.close();
}

TEST_F(windows_console_test,
       APauseTakesACharacterPastTheFirstPlaneAsOneKeyAndTheNextAnswerIsWhole) {
  const struct {
    const char* kind;
    std::vector<INPUT_RECORD> keys;  // What is in the input when the pause begins.
    std::string answer;              // The next answer, after "0" and Enter.
  } kCases[] = {
      {"an emoji, each half pressed and let go",
       joined(typed(kPacket, kHighHalf), typed(kPacket, kLowHalf)), "0"},
      {"an emoji, both halves pressed before either is let go",
       {keyEvent(true, kPacket, kHighHalf), keyEvent(true, kPacket, kLowHalf),
        keyEvent(false, kPacket, kHighHalf), keyEvent(false, kPacket, kLowHalf)},
       "0"},
      {"an emoji, then a letter typed ahead",
       joined(typed(kPacket, kHighHalf), typed(kPacket, kLowHalf), typed('X', L'x')), "x0"},
      {"a lone high half followed by nothing", typed(kPacket, kHighHalf), "0"},
      {"a lone high half followed by a letter", joined(typed(kPacket, kHighHalf), typed('X', L'x')),
       "x0"},
      {"a letter of the first plane", typed('A', L'a'), "0"},
      {"a letter of the first plane, then another typed ahead",
       joined(typed('A', L'a'), typed('X', L'x')), "x0"},
      {"an arrow key", typed(VK_UP, 0), "0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    FlushConsoleInputBuffer(consoleInput());
    windows_console con(0, 1);
    con.clear();
    con.out() << "a screen\n";
    putKeys(c.keys);
    con.pause();
    putKeys(joined(typed('0', L'0'), typed(VK_RETURN, L'\r')));
    std::string answer;
    std::getline(con.in(), answer);
    EXPECT_EQ(answer, c.answer);
    con.close();
  }
}

namespace {

// A game's end at the console's Ctrl-C, in a process of its own: this test
// program again, run on the same console, whose Ctrl-C reaches both. The
// two share through the environment which way the game ends, a file where
// the child writes what it did, and the name of its events.
constexpr const char* kEndingWay = "ARENA_TEST_ENDING_WAY";
constexpr const char* kEndingLog = "ARENA_TEST_ENDING_LOG";

void note(const std::string& log, const std::string& what) {
  std::ofstream(log, std::ios::app | std::ios::binary) << what << '\n';
}

// A handler of the test's own. Installed before the console's, it runs
// after the console's has passed the event on; installed after it, before.
std::string handlerEvents;  // The events' names, for the handlers below.

HANDLE namedEvent(const std::string& name) {
  const std::wstring wide(name.begin(), name.end());
  return CreateEventW(nullptr, TRUE, FALSE, wide.c_str());
}

// Runs after the console's handler: says so, and holds the usual handling
// (which ends the program) off for two seconds, or until the child lets go.
BOOL WINAPI afterTheConsoles(DWORD /*event*/) {
  const HANDLE passed = namedEvent(handlerEvents + "-passed");
  const HANDLE go = namedEvent(handlerEvents + "-go");
  SetEvent(passed);
  WaitForSingleObject(go, 2000);
  CloseHandle(passed);
  CloseHandle(go);
  return FALSE;
}

// Runs before the console's handler: says that the event has come.
BOOL WINAPI beforeTheConsoles(DWORD /*event*/) {
  const HANDLE come = namedEvent(handlerEvents + "-come");
  SetEvent(come);
  CloseHandle(come);
  return FALSE;
}

// The parent's: the Ctrl-C that the child makes reaches it too, and leaves it be.
BOOL WINAPI leaveTheParentBe(DWORD /*event*/) { return TRUE; }

// What the child wrote, after it has ended within a minute.
std::string childsLog(const std::string& way, const std::string& log) {
  std::remove(log.c_str());
  SetEnvironmentVariableA(kEndingWay, way.c_str());
  SetEnvironmentVariableA(kEndingLog, log.c_str());
  std::wstring self(MAX_PATH, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
  std::wstring command = L"\"" + self +
                         L"\" --gtest_filter=windows_console_ending.DISABLED_EndsOneWay "
                         L"--gtest_also_run_disabled_tests";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &child) != 0;
  SetEnvironmentVariableA(kEndingWay, nullptr);
  SetEnvironmentVariableA(kEndingLog, nullptr);
  EXPECT_TRUE(started);
  if (!started) {
    return "";
  }
  EXPECT_EQ(WaitForSingleObject(child.hProcess, 60'000), WAIT_OBJECT_0) << "the child never ended";
  TerminateProcess(child.hProcess, 1);  // A child that ended is left as it was.
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  std::ifstream in(log, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// The child itself, run only by childsLog: a game that ended by itself is
// closed, and then kept unless a Ctrl-C comes before its keep ("before"),
// with a Ctrl-C during it ("during"), or with none ("none").
TEST(windows_console_ending, DISABLED_EndsOneWay) {
  const char* const way = std::getenv(kEndingWay);
  const char* const log = std::getenv(kEndingLog);
  if (way == nullptr || log == nullptr) {
    GTEST_SKIP() << "run by childsLog";
  }
  handlerEvents = "arena-console-ending-" + std::to_string(GetCurrentProcessId());
  const HANDLE come = namedEvent(handlerEvents + "-come");
  const HANDLE passed = namedEvent(handlerEvents + "-passed");
  const HANDLE go = namedEvent(handlerEvents + "-go");
  SetConsoleCtrlHandler(afterTheConsoles, TRUE);
  windows_console con(0, 1);
  SetConsoleCtrlHandler(beforeTheConsoles, TRUE);
  con.out() << "the game's last screen\n";
  con.close();
  const std::string chosen = way;
  if (chosen == "before") {
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    ASSERT_EQ(WaitForSingleObject(passed, 60'000), WAIT_OBJECT_0);
  }
  con.keepUnlessEnded([&] {
    note(log, "keep begun");
    if (chosen == "during") {
      GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
      ASSERT_EQ(WaitForSingleObject(come, 60'000), WAIT_OBJECT_0);
      // The console's handler has the event: the usual handling, which
      // ends the program, must wait for the keep; a second is time enough
      // for it to end the program here if it does not.
      if (WaitForSingleObject(passed, 1000) == WAIT_OBJECT_0) {
        note(log, "the event passed during the keep");
      }
    }
    note(log, "keep done");
  });
  note(log, "the program went on");
  SetEvent(go);
  CloseHandle(come);
  CloseHandle(passed);
  CloseHandle(go);
  SetConsoleCtrlHandler(beforeTheConsoles, FALSE);
  SetConsoleCtrlHandler(afterTheConsoles, FALSE);
}

// A game that the window's Ctrl-C ends before its keep is never kept, and
// the program ends by the Ctrl-C; one whose keep the Ctrl-C meets is kept
// whole, and then the program ends by it; with no Ctrl-C the game is kept
// and the program goes on.
TEST_F(windows_console_test, ACtrlCEndsTheGameOnceAndNeverCutsAKeep) {
  const std::string log =
      (std::filesystem::temp_directory_path() /
       ("arena-console-ending-" + std::to_string(GetCurrentProcessId()) + ".log"))
          .string();
  SetConsoleCtrlHandler(leaveTheParentBe, TRUE);
  EXPECT_EQ(childsLog("none", log), "keep begun\nkeep done\nthe program went on\n");
  EXPECT_EQ(childsLog("before", log), "");
  EXPECT_EQ(childsLog("during", log), "keep begun\nkeep done\n");
  SetConsoleCtrlHandler(leaveTheParentBe, FALSE);
  std::remove(log.c_str());
}
