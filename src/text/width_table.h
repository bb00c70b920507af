#ifndef ARENA_TEXT_WIDTH_TABLE_H_
#define ARENA_TEXT_WIDTH_TABLE_H_

#include "text/room.h"

#include <cstddef>
#include <cstdint>

// The columns of every code point, made by tools/make_width_table.cpp from
// utf8proc (width_table.cpp): runs in the order of their first code point,
// each that code point shifted left by two with its width (0, 1 or 2) in
// the low bits, the first starting at U+0000; a run lasts until the next.
extern const std::uint32_t kWidthRuns[];
extern const std::size_t kWidthRunCount;

// The release of utf8proc that the table was made from, such as "2.8.0".
extern const char kWidthTableUtf8proc[];

#endif  // ARENA_TEXT_WIDTH_TABLE_H_
