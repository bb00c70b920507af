/*
 * Gathers what a stream prints and sends it on in pieces that end at a line's end; the stream is
 * not told of a failed write, so finish() must come last, to send the rest and report it.
 */
#include "program/answer_buffer.h"

#include <cerrno>
#include <string_view>

#include "terminal/standard_stream.h"

bool answer_buffer::finish() { return write(held_.size()) && !failed_; }

answer_buffer::int_type answer_buffer::overflow(int_type ch) {
  if (!traits_type::eq_int_type(ch, traits_type::eof())) {
    held_ += traits_type::to_char_type(ch);
    writeWholeLines();
  }
  return traits_type::not_eof(ch);
}

std::streamsize answer_buffer::xsputn(const char* text, std::streamsize count) {
  held_.append(text, static_cast<std::size_t>(count));
  writeWholeLines();
  return count;
}

void answer_buffer::writeWholeLines() {
  if (held_.size() < kPiece) {
    return;
  }
  // With 65540 bytes held and the last newline at index 65529, 65530 go out and 10 stay; with no
  // newline, the text keeps growing until one comes.
  const std::size_t end = held_.rfind('\n');
  if (end != std::string::npos) {
    write(end + 1);
  }
}

bool answer_buffer::write(std::size_t size) {
  // After a failed write nothing more goes out: the answer is lost anyway.
  if (!failed_ && size > 0 &&
      !writeStandardStream(stream_, std::string_view(held_).substr(0, size))) {
    failed_ = true;
    error_ = errno;
  }
  // Dropped after a failure too, so that held_ does not grow with text that can't go out.
  held_.erase(0, size);
  return !failed_;
}
