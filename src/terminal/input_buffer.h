#ifndef ARENA_TERMINAL_INPUT_BUFFER_H_
#define ARENA_TERMINAL_INPUT_BUFFER_H_

#include "terminal/room.h"

#include <array>
#include <cstddef>
#include <functional>
#include <streambuf>

// The player's typing, read through a source that the console supplies: the
// source waits, reads what is there and returns how much, or 0 at the end of
// input or after a failure. The buffer is of fixed size, and after the end
// it never asks again.
class input_buffer : public std::streambuf {
 public:
  using source = std::function<std::size_t(char* into, std::size_t size)>;

  explicit input_buffer(source fill);

  input_buffer(const input_buffer&) = delete;
  input_buffer& operator=(const input_buffer&) = delete;

  bool ended() const { return ended_; }

  // Typing that is already there, read ahead of the questions that are to
  // take it: what is unread moves to the front, and more, which must not
  // wait, is asked to fill the room after it until it brings nothing or no
  // room is left. Returns how many bytes came; none after the end.
  std::size_t readAhead(const source& more);

 protected:
  int_type underflow() override;

 private:
  source fill_;
  bool ended_ = false;
  std::array<char, 4096> bytes_{};
};

#endif  // ARENA_TERMINAL_INPUT_BUFFER_H_
