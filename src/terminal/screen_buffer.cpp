#include "terminal/screen_buffer.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "text/text_width.h"
#include "text/utf8.h"

namespace {

// Printable ASCII and the line end: bytes that reach a terminal as they are.
bool isPlain(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return (value >= 0x20 && value < 0x7f) || byte == '\n';
}

// Whether eight bytes are all printable ASCII, from their bits at once. With
// no high bit set, no byte's sum below carries into the next: a byte gains
// its high bit from + 0x01 only at 0x7f, and from + 0x60 only from 0x20 up.
bool allPrintable(std::uint64_t eight) {
  constexpr std::uint64_t kEach = 0x0101010101010101U;
  constexpr std::uint64_t kHigh = 0x80 * kEach;
  return ((eight | (eight + kEach)) & kHigh) == 0 && ((eight + 0x60 * kEach) & kHigh) == kHigh;
}

// How many bytes at the start of text are plain: eight at a time, and one at
// a time where a line end or any other byte stops a group of eight.
std::size_t plainPrefix(std::string_view text) {
  std::size_t plain = 0;
  for (;;) {
    std::uint64_t eight = 0;
    while (text.size() - plain >= sizeof eight) {
      std::memcpy(&eight, text.data() + plain, sizeof eight);
      if (!allPrintable(eight)) {
        break;
      }
      plain += sizeof eight;
    }
    if (plain == text.size() || !isPlain(text[plain])) {
      return plain;
    }
    ++plain;
  }
}

}  // namespace

screen_buffer::screen_buffer(sink deliver, bool terminal, bool utf8)
    : deliver_(std::move(deliver)), terminal_(terminal), utf8_(utf8) {}

bool screen_buffer::deliver() {
  if (!failed_ && !held_.empty()) {
    failed_ = !deliver_(held_);
  }
  held_.clear();
  return !failed_;
}

void screen_buffer::startScreen() { screen_.clear(); }

void screen_buffer::control(std::string_view bytes) {
  if (failed_) {
    return;
  }
  makeRoom(bytes.size());
  held_.append(bytes);
}

screen_buffer::int_type screen_buffer::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) {
    return traits_type::not_eof(ch);
  }
  const char byte = traits_type::to_char_type(ch);
  holdVisibly(std::string_view(&byte, 1));
  return ch;
}

std::streamsize screen_buffer::xsputn(const char* text, std::streamsize count) {
  holdVisibly(std::string_view(text, static_cast<std::size_t>(count)));
  return count;
}

void screen_buffer::holdVisibly(std::string_view bytes) {
  if (failed_ || bytes.empty()) {
    return;
  }
  makeRoom(bytes.size());
  if (terminal_) {
    const std::size_t shownFrom = held_.size();
    appendVisibly(bytes);
    if (screen_.size() < kScreenLimit) {
      screen_.append(std::string_view(held_).substr(shownFrom, kScreenLimit - screen_.size()));
    }
  } else {
    held_.append(bytes);
  }
  atLineStart_ = bytes.back() == '\n';
  if (held_.size() >= kHoldLimit) {
    deliver();
  }
}

// The game's text is nearly all plain: each run of plain bytes goes in with
// one copy, and so, at a terminal that shows UTF-8, does each run that the
// text room's rule (text/utf8.h) leaves as it is, a name among them, each of
// its characters decoded once. Only at a character that the rule changes is
// one character taken at a time: each that cannot be shown held as "?" (and
// at a terminal that is not UTF-8, each character outside ASCII as a "?" for
// each of its columns).
void screen_buffer::appendVisibly(std::string_view bytes) {
  for (;;) {
    const std::size_t plain = plainPrefix(bytes);
    const std::size_t kept = utf8_ ? plain + shownAsTheyAre(bytes.substr(plain)) : plain;
    held_.append(bytes.substr(0, kept));
    bytes.remove_prefix(kept);
    if (bytes.empty()) {
      return;
    }
    if (kept > plain) {
      continue;  // At a line end, plain again, or at a character that the rule changes.
    }
    bytes.remove_prefix(utf8_ ? appendPrintable(held_, bytes)
                              : appendPrintableInAscii(held_, bytes, characterColumns));
  }
}
