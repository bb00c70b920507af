#ifndef ARENA_TEXT_TEXT_WIDTH_H_
#define ARENA_TEXT_TEXT_WIDTH_H_

#include "text/room.h"

#include <string_view>

// The game's one width rule, the same on Linux, on Windows and in the
// browser page: a character takes the columns that utf8proc 2.8.0 gives it,
// from a table made from that release and built into the game
// (width_table.h), so that no platform's own tables decide how a name is
// padded.

// The columns of one code point by the table: 2 for a wide one (CJK, most
// emoji), 0 for a combining or invisible one, 1 otherwise; 1 past U+10FFFF.
int characterColumns(char32_t code);

// The columns that text takes on a terminal: each character by the table,
// and each control character, each reordering control and each byte that is
// no UTF-8 one column, the "?" a terminal is shown for it, as text/utf8.h's
// columnsOf counts them. A pipe's lines are padded by the same count.
int textColumns(std::string_view text);

#endif  // ARENA_TEXT_TEXT_WIDTH_H_
