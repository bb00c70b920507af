#ifndef ARENA_TERMINAL_PLATFORM_CONSOLE_H_
#define ARENA_TERMINAL_PLATFORM_CONSOLE_H_

#include "terminal/room.h"

#include <memory>

#include "terminal/stream_console.h"

// The console of the platform that the game is built for, over the program's
// standard input and output. Each platform's room (posix/, windows/, web/)
// defines it, and the build compiles exactly one of them.
std::unique_ptr<stream_console> openPlatformConsole();

#endif  // ARENA_TERMINAL_PLATFORM_CONSOLE_H_
