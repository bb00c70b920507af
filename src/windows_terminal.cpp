#include <io.h>       // for _get_osfhandle
#include <windows.h>  // for the console interface

#include <ostream>

#include "terminal.h"

namespace {

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Shared with the console control handler for the length of one wait.
HANDLE heldInput = INVALID_HANDLE_VALUE;
DWORD savedMode = 0;

// Ctrl-C, Ctrl-Break, closing the window, logging off or shutting down:
// gives the console its mode back, then lets the usual handling end the game.
BOOL WINAPI onConsoleEvent(DWORD /*event*/) {
  SetConsoleMode(heldInput, savedMode);
  return FALSE;
}

// Holds the console input in key mode for its lifetime: no line editing, no
// echo, Ctrl-C still a signal.
class held_console {
 public:
  explicit held_console(HANDLE input) {
    if (GetConsoleMode(input, &savedMode) == 0) {
      return;
    }
    heldInput = input;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    held_ = SetConsoleMode(input, ENABLE_PROCESSED_INPUT) != 0;
  }

  ~held_console() {
    if (heldInput == INVALID_HANDLE_VALUE) {
      return;
    }
    SetConsoleMode(heldInput, savedMode);
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    heldInput = INVALID_HANDLE_VALUE;
  }

  held_console(const held_console&) = delete;
  held_console& operator=(const held_console&) = delete;

  bool held() const { return held_; }

 private:
  bool held_ = false;
};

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

// Blanks the whole screen buffer and puts the cursor home. The console's own
// interface works on every Windows console, old ones and Wine's included,
// where escape sequences do not.
void clearBuffer(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(output, &info) == 0) {
    return;
  }
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  const COORD home = {0, 0};
  DWORD written = 0;
  FillConsoleOutputCharacterA(output, ' ', cells, home, &written);
  FillConsoleOutputAttribute(output, info.wAttributes, cells, home, &written);
  SetConsoleCursorPosition(output, home);
}

}  // namespace

bool isTerminal(int fd) {
  DWORD mode = 0;
  return GetConsoleMode(handleOf(fd), &mode) != 0;
}

void clearTerminal(std::ostream& out, int fd) {
  out.flush();  // What was written before the clear reaches the screen first.
  clearBuffer(handleOf(fd));
}

void waitForKey(int fd) {
  const HANDLE input = handleOf(fd);
  const held_console console(input);
  if (!console.held()) {
    return;
  }
  for (;;) {
    INPUT_RECORD record;
    DWORD got = 0;
    if (ReadConsoleInputW(input, &record, 1, &got) == 0 || got == 0) {
      return;  // The console is gone.
    }
    if (isKeyPress(record)) {
      return;
    }
  }
}
