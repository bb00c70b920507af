#include "terminal/screen_buffer.h"

#include <utility>

#include "text/utf8.h"

screen_buffer::screen_buffer(sink deliver, bool terminal)
    : deliver_(std::move(deliver)), terminal_(terminal) {}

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
  if (!terminal_) {
    hold(bytes);
    return;
  }
  std::string shown;
  shown.reserve(bytes.size());
  while (!bytes.empty()) {
    const utf8_character next = decodeCharacter(bytes);
    const std::size_t length = next.length == 0 ? 1 : next.length;
    if (next.length != 0 && isControl(next.code) && next.code != '\n') {
      shown += '?';
    } else {
      shown.append(bytes.substr(0, length));
    }
    bytes.remove_prefix(length);
  }
  hold(shown);
}

void screen_buffer::hold(std::string_view bytes) {
  if (failed_ || bytes.empty()) {
    return;
  }
  held_.append(bytes);
  atLineStart_ = bytes.back() == '\n';
  if (terminal_ && screen_.size() < kScreenLimit) {
    screen_.append(bytes.substr(0, kScreenLimit - screen_.size()));
  }
  if (held_.size() >= kHoldLimit) {
    deliver();
  }
}
