#ifndef ARENA_GAME_TEXT_LINE_H_
#define ARENA_GAME_TEXT_LINE_H_

#include "game/room.h"

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

// A number right-aligned in a field of width characters, with blanks on its
// left, as the stream's field width sets it; a longer number is never cut.
struct field {
  int value;
  int width;
};

// One line of the game's text, built whole and then written to the stream in
// one piece: the stream, its sentry and its buffer see a line, not each word
// and number of it. Numbers come out exactly as the stream's default format
// writes them. A line of usual length is built without taking memory.
class text_line {
 public:
  explicit text_line(std::string_view start = {}) { append(start); }
  text_line(const text_line&) = delete;
  text_line& operator=(const text_line&) = delete;

  text_line& operator<<(std::string_view text) {
    append(text);
    return *this;
  }
  text_line& operator<<(const char* text) { return *this << std::string_view(text); }
  text_line& operator<<(char character);
  // Decimal, with a minus sign when negative.
  text_line& operator<<(int number);
  text_line& operator<<(field number);
  // As the stream's default format writes a double (six significant digits):
  // a whole number below a million has no decimal point.
  text_line& operator<<(double number);
  // Appends count blanks; none when count is 0 or less.
  text_line& blanks(int count);

  // The line so far, without its line end; valid until the line changes.
  std::string_view text() const;

  // Ends the line and writes it, then flushes the stream.
  void writeTo(std::ostream& out);

 private:
  // A word keeps at most 256 bytes, so a line with the longest name and the
  // words around it still fits.
  static constexpr std::size_t kShortLine = 512;

  // Kept here, so that a piece of known length is copied in place.
  void append(std::string_view text) {
    if (long_.empty() && text.size() <= kShortLine - shortSize_) {
      text.copy(short_.data() + shortSize_, text.size());
      shortSize_ += text.size();
      return;
    }
    appendToLong(text);
  }
  void appendToLong(std::string_view text);

  std::array<char, kShortLine> short_;  // Only its first shortSize_ bytes are ever read.
  std::size_t shortSize_ = 0;           // How much of short_ holds the line.
  std::string long_;                    // The whole line once it outgrows short_.
};

#endif  // ARENA_GAME_TEXT_LINE_H_
