#ifndef ARENA_TERMINAL_WINDOWS_CONSOLE_UNITS_H_
#define ARENA_TERMINAL_WINDOWS_CONSOLE_UNITS_H_

#include "terminal/windows/room.h"

#include <string_view>

// Writes all of units, UTF-16, to the console screen buffer behind the
// handle console, in pieces that old consoles take in one call; a piece never
// ends between the two units of a pair. False when the console refuses one.
bool writeConsoleUnits(void* console, std::wstring_view units);

#endif  // ARENA_TERMINAL_WINDOWS_CONSOLE_UNITS_H_
