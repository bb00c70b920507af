#ifndef ARENA_PROGRAM_ANSWER_BUFFER_H_
#define ARENA_PROGRAM_ANSWER_BUFFER_H_

#include "program/room.h"

#include <cstddef>
#include <cstdio>
#include <streambuf>
#include <string>

// An answer of any length on a standard stream, such as the table of every
// kept game: it goes out a piece of whole lines at a time, as the terminal
// room writes a standard stream (terminal/standard_stream.h), so that the
// program never holds the whole of it.
class answer_buffer : public std::streambuf {
 public:
  explicit answer_buffer(std::FILE* stream) : stream_(stream) {}

  // Writes what is left; false when a write failed, now or before, and
  // then error() is its errno.
  bool finish();
  int error() const { return error_; }

  // How much is held before the whole lines of it go out.
  static constexpr std::size_t kPiece = std::size_t{64} * 1024;

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;

 private:
  // Writes the whole lines held, once they are a piece or more.
  void writeWholeLines();
  bool write(std::size_t size);

  std::FILE* stream_;
  std::string held_;
  bool failed_ = false;
  int error_ = 0;
};

#endif  // ARENA_PROGRAM_ANSWER_BUFFER_H_
