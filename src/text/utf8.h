#ifndef ARENA_TEXT_UTF8_H_
#define ARENA_TEXT_UTF8_H_

#include "text/room.h"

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

// A format control that reorders a line on a terminal that lays out
// right-to-left text: the marks U+200E, U+200F and U+061C, the embeddings
// and overrides U+202A to U+202E, and the isolates U+2066 to U+2069.
bool isReordering(char32_t code);

// The one rule for what text from outside the game (a name, a word of a
// kept line) may put on a terminal: each control character, each reordering
// control and each byte that is no valid UTF-8 is shown as one "?", so that
// none of it drives the terminal or turns a line around; every other
// character is shown as it is.
//
// Whether a valid character is shown as "?".
bool isShownAsQuestionMark(char32_t code);
// Appends to shown the first character of text as a terminal is shown it,
// and returns the bytes of text that it took: at least 1, but 0 for no text.
std::size_t appendPrintable(std::string& shown, std::string_view text);
// All of text, as a terminal is shown it.
std::string printable(std::string_view text);
// How many bytes at the start of text the rule leaves as they are: the run
// of characters, of any length, that a terminal is shown byte for byte, up
// to the first that it is shown as "?" (a line end among them). A name
// goes to a terminal in one piece, each of its characters decoded once.
std::size_t shownAsTheyAre(std::string_view text);

// A terminal whose character set is not UTF-8 (a locale of ASCII, or of an
// 8-bit set such as ISO 8859-1) would show a character's bytes as other
// characters, and take its bytes from 0x80 to 0x9F as 8-bit controls (CSI,
// OSC, ST). There text is shown by the same rule, and each character
// outside ASCII that the rule shows as it is becomes one "?" for each column
// that characterColumns gives it (none for a combining mark, two for a wide
// one), so that the terminal gets printable ASCII alone and every line
// keeps the columns that columnsOf counts.
//
// Appends the first character of text as such a terminal is shown it, and
// returns the bytes of text that it took, as appendPrintable does.
std::size_t appendPrintableInAscii(std::string& shown, std::string_view text,
                                   int (*characterColumns)(char32_t code));
// All of text, as such a terminal is shown it.
std::string printableInAscii(std::string_view text, int (*characterColumns)(char32_t code));

// At most limit characters of text, as a terminal is shown them (see
// printable), with "..." after them when text has more: an argument or a
// path quoted in a message, whatever its length.
std::string printablePrefix(std::string_view text, std::size_t limit);

// How many terminal columns text takes, given the columns of one valid
// character that is shown as it is: whatever a terminal is shown as "?"
// counts 1, its "?", before the character's own columns are asked. So a
// pipe, which gets the bytes themselves, pads a line as a terminal does.
int columnsOf(std::string_view text, int (*characterColumns)(char32_t code));

// The value of one hex digit, 0 to 15, in either case; -1 for any other
// byte. A kept line's \xXX escapes and a share link's %XX bytes are read
// with it.
int hexDigitValue(char digit);

#endif  // ARENA_TEXT_UTF8_H_
