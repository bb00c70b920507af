/*
 * Serves a stream's reads from one fixed array, which underflow refills once all of it is read and
 * readAhead tops up behind what is still unread.
 */
#include "terminal/input_buffer.h"

#include <cstring>
#include <utility>

input_buffer::input_buffer(source fill) : fill_(std::move(fill)) {}

input_buffer::int_type input_buffer::underflow() {
  if (gptr() < egptr()) {
    return traits_type::to_int_type(*gptr());
  }
  if (ended_) {
    return traits_type::eof();
  }
  const std::size_t got = fill_(bytes_.data(), bytes_.size());
  if (got == 0) {
    ended_ = true;
    return traits_type::eof();
  }
  setg(bytes_.data(), bytes_.data(), bytes_.data() + got);
  return traits_type::to_int_type(*gptr());
}

std::size_t input_buffer::readAhead(const source& more) {
  if (ended_) {
    return 0;
  }
  const auto unread = static_cast<std::size_t>(egptr() - gptr());
  if (unread > 0) {
    // The two ranges may overlap, hence memmove: 10 unread bytes move to the front and leave room
    // for 4086.
    std::memmove(bytes_.data(), gptr(), unread);
  }
  std::size_t held = unread;
  while (held < bytes_.size()) {
    const std::size_t got = more(bytes_.data() + held, bytes_.size() - held);
    // Nothing more for now is not the end of input: ended_ stays false, so underflow may still
    // ask.
    if (got == 0) {
      break;
    }
    held += got;
  }
  setg(bytes_.data(), bytes_.data(), bytes_.data() + held);
  return held - unread;
}
