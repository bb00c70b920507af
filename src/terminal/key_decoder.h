#ifndef ARENA_TERMINAL_KEY_DECODER_H_
#define ARENA_TERMINAL_KEY_DECODER_H_

#include "terminal/room.h"

// How many bytes make one key press, so that a pause takes a whole key and
// leaves none of its bytes for the next answer: an escape sequence (ESC [
// and up to kLongestSequence bytes to its final byte, ESC O and one byte,
// or ESC and one key, as Alt sends it), a character of several UTF-8 bytes,
// or any other single byte.
class key_decoder {
 public:
  // The most bytes after ESC [ that one control sequence may take.
  static constexpr int kLongestSequence = 16;

  // Takes the next byte of the key; true once the key is whole.
  bool take(unsigned char byte);

 private:
  enum class state { start, escape, shift, sequence, character };
  state state_ = state::start;
  int left_ = 0;  // Continuation bytes still to come, or sequence bytes still allowed.
};

#endif  // ARENA_TERMINAL_KEY_DECODER_H_
