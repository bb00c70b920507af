#ifndef ARENA_TERMINAL_TEXT_WIDTH_H_
#define ARENA_TERMINAL_TEXT_WIDTH_H_

#include <string_view>

// How many terminal columns UTF-8 text takes, by the platform's own widths
// of characters (utf8proc on POSIX systems, the Windows API on Windows): a
// wide character (CJK) counts 2, a combining mark 0, any other character 1,
// and control characters and bytes that are no UTF-8 as text/utf8.h says.
int columnsOnTerminal(std::string_view text);

#endif  // ARENA_TERMINAL_TEXT_WIDTH_H_
