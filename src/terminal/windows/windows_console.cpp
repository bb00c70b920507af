#include "terminal/windows/windows_console.h"

#include <fcntl.h>    // for _O_BINARY
#include <io.h>       // for _get_osfhandle, _read, _setmode, _write
#include <windows.h>  // for the console interface

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>

namespace {

// Shared with the console control handler, which Windows runs on a thread
// of its own, for the length of a game.
std::atomic<HANDLE> heldInput{INVALID_HANDLE_VALUE};
std::atomic<DWORD> savedInputMode{0};
std::atomic<HANDLE> playerScreen{INVALID_HANDLE_VALUE};

// Ctrl-C, Ctrl-Break, closing the window, logging off or shutting down:
// gives the console its mode and the player's screen back, then lets the
// usual handling end the game.
BOOL WINAPI onConsoleEvent(DWORD /*event*/) {
  if (const HANDLE input = heldInput.load(); input != INVALID_HANDLE_VALUE) {
    SetConsoleMode(input, savedInputMode.load());
  }
  if (const HANDLE screen = playerScreen.load(); screen != INVALID_HANDLE_VALUE) {
    SetConsoleActiveScreenBuffer(screen);
  }
  return FALSE;
}

HANDLE consoleBehind(int fd) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0 ? handle : INVALID_HANDLE_VALUE;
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
    if (gameScreen_ != INVALID_HANDLE_VALUE && SetConsoleActiveScreenBuffer(gameScreen_) != 0) {
      playerScreen = playerScreen_;
    }
  }
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

windows_console::~windows_console() { close(); }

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
  if (playerScreen.load() != INVALID_HANDLE_VALUE) {
    SetConsoleActiveScreenBuffer(playerScreen_);
    playerScreen = INVALID_HANDLE_VALUE;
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
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
}

bool windows_console::write(std::string_view bytes) {
  if (gameScreen_ != INVALID_HANDLE_VALUE && playerScreen.load() != INVALID_HANDLE_VALUE) {
    DWORD put = 0;
    while (!bytes.empty()) {
      const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), INT_MAX));
      if (WriteFile(gameScreen_, bytes.data(), size, &put, nullptr) == 0) {
        fail(io_failure{"write", EIO});
        return false;
      }
      bytes.remove_prefix(put);
    }
    return true;
  }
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

std::size_t windows_console::read(char* into, std::size_t size) {
  if (gameScreen_ != INVALID_HANDLE_VALUE) {
    foundPlayer();
    waitForLine();
  }
  const int got = _read(inFd_, into, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
  if (got < 0) {
    fail(io_failure{"read", errno});
    return 0;
  }
  return static_cast<std::size_t>(got);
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
      break;
    }
  }
  SetConsoleMode(input_, savedInputMode.load());
}

void windows_console::drawAgain() {
  if (gameScreen_ == INVALID_HANDLE_VALUE) {
    return;
  }
  blank();
  screen_buffer& shown = output();
  shown.control(shown.screen());
  flush();
}

// Blanks the whole screen buffer and puts the cursor home. The console's own
// interface works on every Windows console, old ones and Wine's included,
// where escape sequences do not.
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
  SetConsoleCursorPosition(screen, home);
}
