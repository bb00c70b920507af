#ifndef ARENA_TEXT_WIDTH_TABLE_H_
#define ARENA_TEXT_WIDTH_TABLE_H_

#include "text/room.h"

#include <cstddef>
#include <cstdint>

// The columns of every code point, made by tools/make_width_table.cpp from
// utf8proc (width_table.cpp), in two forms of the same widths.
//
// Runs in the order of their first code point, each that code point shifted
// left by two with its width (0, 1 or 2) in the low bits, the first starting
// at U+0000; a run lasts until the next.
extern const std::uint32_t kWidthRuns[];
extern const std::size_t kWidthRunCount;

// Two stages, for a look-up in constant time: the code points in blocks of
// 2^kWidthBlockBits, kWidthBlockOf giving each block's number among the
// distinct blocks, and kWidthBlocks those blocks in turn, kWidthBlockBytes
// each, every code point's width in two bits, four to a byte, the first of
// a byte in its lowest bits.
inline constexpr unsigned kWidthBlockBits = 8;
inline constexpr std::size_t kWidthBlockBytes = (std::size_t{1} << kWidthBlockBits) / 4;
inline constexpr std::size_t kWidthBlockIndexSize = std::size_t{0x110000} >> kWidthBlockBits;
extern const std::uint8_t kWidthBlockOf[kWidthBlockIndexSize];
extern const std::uint8_t kWidthBlocks[];
extern const std::size_t kWidthBlockCount;

// The release of utf8proc that the table was made from, such as "2.8.0".
extern const char kWidthTableUtf8proc[];

#endif  // ARENA_TEXT_WIDTH_TABLE_H_
