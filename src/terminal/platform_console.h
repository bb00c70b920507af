#ifndef ARENA_TERMINAL_PLATFORM_CONSOLE_H_
#define ARENA_TERMINAL_PLATFORM_CONSOLE_H_

#include <memory>

#include "terminal/stream_console.h"

// The console of the platform that the game is built for, over the program's
// standard input and output. Each platform's room (posix/, windows/, web/)
// defines it, and the build compiles exactly one of them. utf8: whether the
// player's character set is UTF-8, where a terminal has one of its own (a
// POSIX terminal); the Windows console and the page show Unicode always.
std::unique_ptr<stream_console> openPlatformConsole(bool utf8);

#endif  // ARENA_TERMINAL_PLATFORM_CONSOLE_H_
