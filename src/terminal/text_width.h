#ifndef ARENA_TERMINAL_TEXT_WIDTH_H_
#define ARENA_TERMINAL_TEXT_WIDTH_H_

#include <string_view>

// How many terminal columns UTF-8 text takes: a wide character (CJK) counts
// 2, a combining mark 0, any other character 1, a control character 1 (a
// terminal is shown it as "?"), and each byte that is not valid UTF-8
// counts 1, as a terminal shows it in its place.
int columnsOf(std::string_view text);

#endif  // ARENA_TERMINAL_TEXT_WIDTH_H_
