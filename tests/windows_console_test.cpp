#include "terminal/windows/windows_console.h"

#include <gtest/gtest.h>
#include <windows.h>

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
