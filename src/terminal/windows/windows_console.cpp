#include "terminal/windows/windows_console.h"

#include <fcntl.h>    // for _O_BINARY
#include <io.h>       // for _get_osfhandle, _read, _setmode, _write
#include <windows.h>  // for the console interface

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <functional>

#include "terminal/windows/console_units.h"

namespace {

// Shared with the console control handler, which Windows runs on a thread
// of its own, for the length of a game: what it gives back. The game's own
// screen is the active one exactly while screenToGiveBack holds the
// player's; the console reads that here rather than keep a flag of its own.
std::atomic<HANDLE> heldInput{INVALID_HANDLE_VALUE};
std::atomic<DWORD> savedInputMode{0};
std::atomic<HANDLE> screenToGiveBack{INVALID_HANDLE_VALUE};

// How a game ends is decided once, between the console's event and the
// keep of a game that ended by itself: the handler takes the ending first
// (endingTaken), and then waits for a keep under way, held in keeping, to
// be done; a keep begins, holding keeping, only while no ending is taken.
std::atomic<bool> endingTaken{false};
SRWLOCK keeping = SRWLOCK_INIT;

// Holds keeping for the length of a scope.
class held_keep {
 public:
  held_keep() { AcquireSRWLockExclusive(&keeping); }
  ~held_keep() { ReleaseSRWLockExclusive(&keeping); }
  held_keep(const held_keep&) = delete;
  held_keep& operator=(const held_keep&) = delete;
};

// Ctrl-C, Ctrl-Break, closing the window, logging off or shutting down:
// gives the console its mode and the player's screen back, takes the
// ending, lets a keep under way finish, then lets the usual handling end
// the game.
BOOL WINAPI onConsoleEvent(DWORD /*event*/) {
  if (const HANDLE input = heldInput.load(); input != INVALID_HANDLE_VALUE) {
    SetConsoleMode(input, savedInputMode.load());
  }
  if (const HANDLE screen = screenToGiveBack.load(); screen != INVALID_HANDLE_VALUE) {
    SetConsoleActiveScreenBuffer(screen);
  }
  endingTaken = true;
  const held_keep done;
  return FALSE;
}

// Once the console's event has taken the ending, the game's own thread has
// nothing more to do: the event's handling ends the program, with the
// status that Windows gives it.
[[noreturn]] void waitForTheEnd() {
  for (;;) {
    Sleep(INFINITE);
  }
}

HANDLE consoleBehind(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0 ? handle : INVALID_HANDLE_VALUE;
}

// The rows of the game's own screen buffer: far more than a whole turn
// takes (32), as many as the console's own classic default, so that the top
// of a screen taller than the window stays in the buffer, within reach of
// the console's scrollbar and wheel. A window taller still gets its height.
constexpr SHORT kGameRows = 300;

SHORT windowWidth(const CONSOLE_SCREEN_BUFFER_INFO& info) {
  return static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
}

SHORT windowHeight(const CONSOLE_SCREEN_BUFFER_INFO& info) {
  return static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
}

// Makes the screen buffer as wide as its window and kGameRows tall, or the
// window's height where that is more: a console buffer is never smaller
// than its window. The console itself may have changed the buffer's size
// as the window was resized, so it is fitted again after every resize.
void fitToWindow(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(screen, &info) == 0) {
    return;
  }
  const COORD size = {windowWidth(info), std::max(windowHeight(info), kGameRows)};
  if (size.X != info.dwSize.X || size.Y != info.dwSize.Y) {
    SetConsoleScreenBufferSize(screen, size);
  }
}

// Shift, Ctrl, Alt and the lock keys alone are no key press of their own.
bool isModifier(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN: return true;
    default: return false;
  }
}

bool isKeyPress(const INPUT_RECORD& record) {
  return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown != 0 &&
         !isModifier(record.Event.KeyEvent.wVirtualKeyCode);
}

// A character past U+FFFF (an emoji, a letter of a historic script) comes
// from the console as two key presses, one for each half of its surrogate
// pair, both in the input at once. After the press of a high half, the
// pause takes the low half as the rest of the same key, with any key
// releases before it, so that it is not read as a stray unit at the start
// of the next answer. Anything else stays for what comes next, and a high
// half with nothing after it is a key of its own: nothing is waited for.
void takeLowHalf(HANDLE input) {
  for (;;) {
    INPUT_RECORD record;
    DWORD got = 0;
    if (PeekConsoleInputW(input, &record, 1, &got) == 0 || got == 0) {
      return;
    }
    const bool release = record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown == 0;
    const bool lowHalf =
        isKeyPress(record) && IS_LOW_SURROGATE(record.Event.KeyEvent.uChar.UnicodeChar);
    if (!release && !lowHalf) {
      return;
    }
    ReadConsoleInputW(input, &record, 1, &got);
    if (lowHalf) {
      return;
    }
  }
}

}  // namespace

windows_console::windows_console(int inFd, int outFd)
    : stream_console(consoleBehind(outFd) != INVALID_HANDLE_VALUE),
      inFd_(inFd),
      outFd_(outFd),
      input_(consoleBehind(inFd)),
      playerScreen_(consoleBehind(outFd)),
      player_(input_ != INVALID_HANDLE_VALUE && playerScreen_ != INVALID_HANDLE_VALUE),
      gameScreen_(INVALID_HANDLE_VALUE) {
  // Piped answers are read as they are, as on every other platform: in text
  // mode the C runtime would end them at a Ctrl-Z byte (0x1A).
  if (input_ == INVALID_HANDLE_VALUE) {
    _setmode(inFd_, _O_BINARY);
  }
  DWORD inputMode = 0;
  if (input_ != INVALID_HANDLE_VALUE && GetConsoleMode(input_, &inputMode) != 0) {
    savedInputMode = inputMode;
    heldInput = input_;
  }
  // The game's own screen only for a player at the keyboard: piped answers
  // shown in a console window stay a plain transcript there.
  if (player_) {
    gameScreen_ =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (gameScreen_ != INVALID_HANDLE_VALUE) {
      fitToWindow(gameScreen_);
    }
    if (gameScreen_ != INVALID_HANDLE_VALUE && SetConsoleActiveScreenBuffer(gameScreen_) != 0) {
      screenToGiveBack = playerScreen_;
    }
  }
  endingTaken = false;
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

// The handler stays through the keep (keepUnlessEnded), after the close.
windows_console::~windows_console() {
  close();
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
}

void windows_console::keepUnlessEnded(const std::function<void()>& keep) {
  {
    const held_keep held;
    if (!endingTaken) {
      keep();
    }
  }
  // An ending taken before the keep, or during it, ends the program now.
  if (endingTaken) {
    waitForTheEnd();
  }
}

void windows_console::clear() {
  if (playerScreen_ == INVALID_HANDLE_VALUE) {
    output().control("\f");  // A page break: the plain-text form of a new screen.
    return;
  }
  if (gameScreen_ == INVALID_HANDLE_VALUE) {
    output().control("\n");  // The player's own screen is never erased.
    return;
  }
  flush();  // What was written before the clear reaches the screen first.
  blank();
  output().startScreen();
}

bool windows_console::waitsForKeys() const { return gameScreen_ != INVALID_HANDLE_VALUE; }

void windows_console::release(bool delivered) {
  // A character cut by the game's last write is finished as a "?" where it began.
  if (const std::wstring rest = encoder_.finish(); !rest.empty() && !failure()) {
    writeUnits(shownScreen(), rest);
  }
  if (gameScreenActive()) {
    SetConsoleActiveScreenBuffer(playerScreen_);
    screenToGiveBack = INVALID_HANDLE_VALUE;
    // The game's last screen stays in the player's buffer, in view.
    if (delivered) {
      output().control(output().screen());
      flush();
    }
  }
  if (gameScreen_ != INVALID_HANDLE_VALUE) {
    CloseHandle(gameScreen_);
    gameScreen_ = INVALID_HANDLE_VALUE;
  }
  if (heldInput.load() != INVALID_HANDLE_VALUE) {
    SetConsoleMode(heldInput.load(), savedInputMode.load());
    heldInput = INVALID_HANDLE_VALUE;
  }
}

bool windows_console::write(std::string_view bytes) {
  const HANDLE screen = shownScreen();
  if (screen == INVALID_HANDLE_VALUE) {
    return writeBytes(bytes);
  }
  return writeUnits(screen, encoder_.encode(bytes));
}

// The console that the game's output shows on: the game's own buffer while
// it is up, else the player's, else none (a pipe or a file).
void* windows_console::shownScreen() const {
  return gameScreenActive() ? gameScreen_ : playerScreen_;
}

bool windows_console::gameScreenActive() const {
  return gameScreen_ != INVALID_HANDLE_VALUE && screenToGiveBack.load() != INVALID_HANDLE_VALUE;
}

// A pipe or a file gets the game's bytes as they are; the C runtime's text
// mode makes the line ends CR LF.
bool windows_console::writeBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto size = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), INT_MAX));
    const int put = _write(outFd_, bytes.data(), size);
    if (put < 0) {
      fail(io_failure{"write", errno});
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// A console takes UTF-16, whatever its code page.
bool windows_console::writeUnits(void* screen, std::wstring_view units) {
  if (!writeConsoleUnits(screen, units)) {
    fail(io_failure{"write", EIO});
    return false;
  }
  return true;
}

std::size_t windows_console::read(char* into, std::size_t size) {
  if (gameScreen_ != INVALID_HANDLE_VALUE) {
    foundPlayer();
    waitForLine();
  }
  if (input_ == INVALID_HANDLE_VALUE) {
    return readBytes(into, size);
  }
  while (typed_.empty() && !typingEnded_) {
    if (!readConsole()) {
      return 0;
    }
  }
  const std::size_t got = std::min(size, typed_.size());
  std::copy_n(typed_.begin(), got, into);
  typed_.erase(0, got);
  return got;
}

std::size_t windows_console::readBytes(char* into, std::size_t size) {
  const int got = _read(inFd_, into, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
  if (got < 0) {
    fail(io_failure{"read", errno});
    return 0;
  }
  return static_cast<std::size_t>(got);
}

// One line's worth of the console's UTF-16, as UTF-8. The console ends a
// line in CR LF, and the game reads LF alone, as the C runtime gave it
// before; a Ctrl-Z (0x1A) ends the input there, as it did then too. A read
// of nothing, or one that a Ctrl-C or Ctrl-Break cut off, is never the end
// of input: the game reads on, and once the event has taken the ending, it
// waits for the end that the event brings.
bool windows_console::readConsole() {
  std::array<wchar_t, 1024> units{};
  DWORD got = 0;
  if (ReadConsoleW(input_, units.data(), static_cast<DWORD>(units.size()), &got, nullptr) == 0) {
    if (GetLastError() != ERROR_OPERATION_ABORTED) {
      fail(io_failure{"read", EIO});
      return false;
    }
    got = 0;
  }
  if (got == 0 && endingTaken) {
    waitForTheEnd();
  }
  for (const char each : decoder_.decode(std::wstring_view(units.data(), got))) {
    if (each == '\x1a') {
      typingEnded_ = true;
      break;
    }
    if (each != '\r') {
      typed_.push_back(each);
    }
  }
  return true;
}

// Until the player starts typing, takes window resizes and draws the screen
// again; once a key comes, the console's own line editing takes over.
void windows_console::waitForLine() {
  SetConsoleMode(input_, savedInputMode.load() | ENABLE_WINDOW_INPUT);
  for (;;) {
    INPUT_RECORD record;
    DWORD got = 0;
    if (WaitForSingleObject(input_, INFINITE) != WAIT_OBJECT_0 ||
        PeekConsoleInputW(input_, &record, 1, &got) == 0 || got == 0) {
      break;
    }
    if (record.EventType == KEY_EVENT) {
      break;
    }
    ReadConsoleInputW(input_, &record, 1, &got);
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      drawAgain();
    }
  }
  SetConsoleMode(input_, savedInputMode.load());
}

void windows_console::waitForKey() {
  foundPlayer();
  // No line editing, no echo, Ctrl-C still a signal; resizes reported.
  if (SetConsoleMode(input_, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT) == 0) {
    return;
  }
  while (readyToWait()) {
    INPUT_RECORD record;
    DWORD got = 0;
    if (ReadConsoleInputW(input_, &record, 1, &got) == 0 || got == 0) {
      break;  // The console is gone.
    }
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      drawAgain();
    }
    if (isKeyPress(record)) {
      if (IS_HIGH_SURROGATE(record.Event.KeyEvent.uChar.UnicodeChar)) {
        takeLowHalf(input_);
      }
      break;
    }
  }
  SetConsoleMode(input_, savedInputMode.load());
}

void windows_console::drawAgain() {
  if (gameScreen_ == INVALID_HANDLE_VALUE) {
    return;
  }
  fitToWindow(gameScreen_);
  blank();
  screen_buffer& shown = output();
  shown.control(shown.screen());
  flush();
}

// Blanks the whole screen buffer, the rows beyond the window too, and puts
// the cursor home, which brings the window to the first row: each screen
// starts at the top of the buffer, and the window follows the cursor down as
// the screen is written. The console's own interface works on every Windows
// console, old ones and Wine's included, where escape sequences do not.
void windows_console::blank() {
  const HANDLE screen = gameScreen_ != INVALID_HANDLE_VALUE ? gameScreen_ : playerScreen_;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(screen, &info) == 0) {
    return;
  }
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  const COORD home = {0, 0};
  DWORD written = 0;
  FillConsoleOutputCharacterA(screen, ' ', cells, home, &written);
  FillConsoleOutputAttribute(screen, info.wAttributes, cells, home, &written);
  SetConsoleCursorPosition(screen, home);  // The window moves with it, to the first row.
}
