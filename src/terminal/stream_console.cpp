#include "terminal/stream_console.h"

#include "text/text_width.h"

stream_console::stream_console(bool terminal, bool utf8)
    : output_([this](std::string_view bytes) { return write(bytes); }, terminal, utf8),
      input_([this](char* into, std::size_t size) { return readUnlessFailed(into, size); }) {
  // A stream swallows what its buffer throws (no memory left for the held
  // output) and only marks itself bad; here it throws it on, so that the
  // game cannot lose its output in silence.
  out_.exceptions(std::ios::badbit);
  in_.exceptions(std::ios::badbit);
}

bool stream_console::flush() { return output_.deliver() && !failure_; }

void stream_console::fail(const io_failure& failure) {
  if (!failure_) {
    failure_ = failure;
  }
}

void stream_console::pause() {
  out() << kPausePrompt;
  if (waitsForKeys() && !failure()) {
    waitForKey();
  }
  out() << '\n';
}

std::optional<io_failure> stream_console::close() {
  if (closed_) {
    return failure_;
  }
  closed_ = true;
  holdEndings();
  if (terminal() && inputEnded() && !output_.atLineStart()) {
    out() << '\n';  // The shell's prompt starts on a line of its own.
  }
  release(flush());
  return failure_;
}

int stream_console::columnsOf(std::string_view text) const { return textColumns(text); }

// The player's output goes out before the game waits for an answer.
std::size_t stream_console::readUnlessFailed(char* into, std::size_t size) {
  if (!readyToWait()) {
    return 0;
  }
  const std::size_t got = read(into, size);
  return failure_ ? 0 : got;
}
