#include "terminal/key_decoder.h"

#include "text/utf8.h"

namespace {

constexpr unsigned char kEscape = 0x1b;

}  // namespace

bool key_decoder::take(unsigned char byte) {
  switch (state_) {
    case state::start:
      if (byte == kEscape) {
        state_ = state::escape;
        return false;
      }
      left_ = static_cast<int>(sequenceLength(byte)) - 1;  // The continuation bytes to come.
      state_ = left_ > 0 ? state::character : state::start;
      return left_ == 0;
    case state::escape:
      if (byte == '[') {
        state_ = state::sequence;
        left_ = kLongestSequence;
        return false;
      }
      state_ = byte == 'O' ? state::shift : state::start;  // SS3 (F1 to F4), or Alt and a key.
      return state_ == state::start;
    case state::sequence:
      // A control sequence ends with its final byte, @ to ~.
      if ((byte >= 0x40 && byte <= 0x7e) || --left_ == 0) {
        state_ = state::start;
        return true;
      }
      return false;
    case state::shift: state_ = state::start; return true;
    case state::character:
      if (--left_ == 0) {
        state_ = state::start;
        return true;
      }
      return false;
  }
  return true;
}
