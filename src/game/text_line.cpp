#include "game/text_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>
#include <streambuf>

namespace {

// Room for any int, and the size of the pieces that a field and a few
// blanks are copied in.
constexpr std::size_t kPiece = 16;
using digits = std::array<char, kPiece>;
constexpr std::array<char, kPiece> kBlanks = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                              ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// What a stream writes, appended to a string: a stream in its default format
// over it writes a number exactly as the game's own stream would.
class appending_buffer : public std::streambuf {
 public:
  explicit appending_buffer(std::string& text) : text_(text) {}

 protected:
  int_type overflow(int_type ch) override {
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      text_.push_back(traits_type::to_char_type(ch));
    }
    return traits_type::not_eof(ch);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    text_.append(text, static_cast<std::size_t>(count));
    return count;
  }

 private:
  std::string& text_;
};

}  // namespace

void text_line::appendToLong(std::string_view text) {
  if (long_.empty()) {
    long_.assign(short_.data(), shortSize_);
  }
  long_.append(text);
}

std::string_view text_line::text() const {
  return long_.empty() ? std::string_view(short_.data(), shortSize_) : std::string_view(long_);
}

text_line& text_line::operator<<(char character) {
  append(std::string_view(&character, 1));
  return *this;
}

text_line& text_line::operator<<(int number) { return *this << field{number, 0}; }

text_line& text_line::operator<<(field number) {
  digits written{};  // Copied whole below; only what to_chars writes stays in the line.
  char* const end =
      std::to_chars(written.data(), written.data() + written.size(), number.value).ptr;
  const auto length = static_cast<std::size_t>(end - written.data());
  const std::size_t padding = number.width > 0 && static_cast<std::size_t>(number.width) > length
                                  ? static_cast<std::size_t>(number.width) - length
                                  : 0;
  // A field of a usual width goes into place in two copies of a fixed size,
  // the blanks and then the digits over the blanks' end; what lies past the
  // field is beyond the line and never read.
  if (long_.empty() && padding + length <= kPiece && shortSize_ + padding + kPiece <= kShortLine) {
    char* const at = short_.data() + shortSize_;
    std::memcpy(at, kBlanks.data(), kPiece);
    std::memcpy(at + padding, written.data(), kPiece);
    shortSize_ += padding + length;
    return *this;
  }
  blanks(static_cast<int>(padding));
  append(std::string_view(written.data(), length));
  return *this;
}

text_line& text_line::blanks(int count) {
  if (count <= 0) {
    return *this;
  }
  const auto wanted = static_cast<std::size_t>(count);
  if (long_.empty() && wanted <= kPiece && shortSize_ + kPiece <= kShortLine) {
    std::memcpy(short_.data() + shortSize_, kBlanks.data(), kPiece);
    shortSize_ += wanted;
    return *this;
  }
  if (long_.empty() && wanted <= kShortLine - shortSize_) {
    std::fill_n(short_.data() + shortSize_, wanted, ' ');
    shortSize_ += wanted;
    return *this;
  }
  appendToLong(std::string(wanted, ' '));
  return *this;
}

text_line& text_line::operator<<(double number) {
  // Damage and experience are whole numbers: those are written as integers,
  // which is what the default format makes of them below a million. Any
  // other value (a fraction, a million or more, minus zero, infinity, NaN)
  // is left to a stream in its default format, so that it comes out as the
  // game's own stream would write it on every platform.
  const bool minusZero = number == 0 && std::signbit(number);
  if (std::trunc(number) == number && std::fabs(number) < 1e6 && !minusZero) {
    return *this << static_cast<int>(number);
  }
  std::string formatted;
  appending_buffer buffer(formatted);
  std::ostream(&buffer) << number;
  append(formatted);
  return *this;
}

void text_line::writeTo(std::ostream& out) {
  append("\n");
  const std::string_view line = text();
  // Straight to the stream's buffer, with the stream marked as its write and
  // flush would leave it, but without the two sentries that would check the
  // stream twice a line: nothing goes to a stream that is not good, and a
  // bad one is marked failed too; a tied stream is flushed first; a buffer
  // that takes less than the line marks the stream bad, and failed as the
  // flush then finds it; a flush that fails marks it bad.
  std::streambuf* const buffer = out.rdbuf();
  if (buffer == nullptr) {
    return;
  }
  if (!out.good()) {
    if (out.bad()) {
      out.setstate(std::ios::failbit);
    }
    return;
  }
  if (out.tie() != nullptr) {
    out.tie()->flush();
  }
  const auto size = static_cast<std::streamsize>(line.size());
  if (buffer->sputn(line.data(), size) != size) {
    out.setstate(std::ios::badbit | std::ios::failbit);
  } else if (buffer->pubsync() == -1) {
    out.setstate(std::ios::badbit);
  }
}
