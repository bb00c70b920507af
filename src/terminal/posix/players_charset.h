#ifndef ARENA_TERMINAL_POSIX_PLAYERS_CHARSET_H_
#define ARENA_TERMINAL_POSIX_PLAYERS_CHARSET_H_

#include "terminal/posix/room.h"

#include <string_view>

// Whether a character set's name, as nl_langinfo or a locale's name after
// its dot gives it, is UTF-8 ("UTF-8", "utf8", in any case).
bool namesUtf8(std::string_view charset);

// Whether the player's terminal shows UTF-8, as the locale says: the
// character set of LC_CTYPE that LC_ALL, LC_CTYPE and LANG choose, asked
// the standard way, from the C library (setlocale, then nl_langinfo). The
// game itself runs in the C locale: the player's is taken for this question
// alone and put back at once, so that nothing else (a stream's numbers, the
// spaces between words) ever follows it. A locale that is named but not
// installed cannot be taken; then its name says the set, as "en_US.UTF-8"
// does, since the terminal shows what the player chose all the same.
bool playersCharsetIsUtf8();

#endif  // ARENA_TERMINAL_POSIX_PLAYERS_CHARSET_H_
