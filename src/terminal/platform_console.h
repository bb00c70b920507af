#ifndef ARENA_TERMINAL_PLATFORM_CONSOLE_H_
#define ARENA_TERMINAL_PLATFORM_CONSOLE_H_

// The console of the platform that the game is built for.
#if defined(__EMSCRIPTEN__)
#include "terminal/web_console.h"
using platform_console = web_console;
#elif defined(_WIN32)
#include "terminal/windows_console.h"
using platform_console = windows_console;
#else
#include "terminal/posix_console.h"
using platform_console = posix_console;
#endif

#endif  // ARENA_TERMINAL_PLATFORM_CONSOLE_H_
