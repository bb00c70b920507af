#ifndef ARENA_TEXT_UTF8_H_
#define ARENA_TEXT_UTF8_H_

// The text room: UTF-8 decoding and the column count of a line, with nothing
// of any platform. The width of one character is text_width.h's table; the
// rules for controls and bad bytes are here, once.

#include <cstddef>
#include <string>
#include <string_view>

// One character at the start of some text: its code point and the bytes it
// takes; a length of 0 when the bytes there are no valid UTF-8 (a stray or
// cut byte, an overlong form, a surrogate, or past U+10FFFF).
struct utf8_character {
  char32_t code = 0;
  std::size_t length = 0;
};

utf8_character decodeCharacter(std::string_view text);

// The bytes that a sequence starting with lead takes, 1 to 4; 1 for a byte
// that starts none.
std::size_t sequenceLength(unsigned char lead);

// A control character: C0, DEL, or C1 (U+0080 to U+009F).
bool isControl(char32_t code);

// Text from outside the game as a person is shown it: each control
// character and each byte that is no valid UTF-8 becomes one "?", so that
// none of it drives the terminal; the rest is as it was.
std::string printable(std::string_view text);

// How many terminal columns text takes, given the columns of one valid
// printable character: a control character counts 1 (a terminal is shown it
// as "?"), and so does each byte that is no valid UTF-8, as a terminal shows
// one in its place.
int columnsOf(std::string_view text, int (*characterColumns)(char32_t code));

#endif  // ARENA_TEXT_UTF8_H_
