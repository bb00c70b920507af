#include "terminal/input_buffer.h"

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
