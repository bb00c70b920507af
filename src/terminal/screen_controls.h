#ifndef ARENA_TERMINAL_SCREEN_CONTROLS_H_
#define ARENA_TERMINAL_SCREEN_CONTROLS_H_

#include "terminal/room.h"

#include <string_view>

// The escape sequences that the game sends to a terminal whose TERM is set
// and is not "dumb"; every terminal emulator of today knows them.

// Saves the cursor and shows the alternate screen, a screen of the game's
// own, then puts the cursor home: the first screen starts at the top.
inline constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[H";
// Gives the player's screen back, with its scroll-back, and the cursor where it was.
inline constexpr std::string_view kLeaveScreen = "\x1b[?1049l";
// CAN, which ends an escape sequence cut short, then the same.
inline constexpr std::string_view kCancelAndLeave = "\x18\x1b[?1049l";
// Cursor home, then erase the screen.
inline constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";

#endif  // ARENA_TERMINAL_SCREEN_CONTROLS_H_
