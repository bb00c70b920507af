#include "screen_buffer.h"

#include <utility>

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
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    const auto next = at + 1 < bytes.size() ? static_cast<unsigned char>(bytes[at + 1]) : 0U;
    if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {
      shown += '?';  // U+0080 to U+009F, the C1 controls, in UTF-8.
      ++at;
    } else if ((byte < 0x20 && byte != '\n') || byte == 0x7f) {
      shown += '?';
    } else {
      shown += static_cast<char>(byte);
    }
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
