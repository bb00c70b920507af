#ifndef ARENA_RESULTS_LINE_SPLITTER_H_
#define ARENA_RESULTS_LINE_SPLITTER_H_

#include "results/room.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Cuts the bytes of a results file, given in pieces of any size, into its
// lines, numbered from 1, with memory bounded whatever the file holds: a
// line longer than kLineLimit is never held, only counted and passed over.
// Empty lines (where a cut write was mended) are passed over too. A last
// line with no line end is a write cut short, or one still being written:
// it is no game's, so it is only counted, never taken.
class line_splitter {
 public:
  // Called with each line that may be a game's, its number and its text
  // without the line end.
  using taker = std::function<void(std::size_t number, std::string_view line)>;

  // first: the number of the first line fed, for a reading that starts
  // at a line of the file other than its first.
  explicit line_splitter(taker take, std::size_t first = 1);

  void feed(std::string_view bytes);
  // The end of the file: a last line with no line end is counted.
  void finish();

  // How many lines were too long to be any game's.
  std::size_t overlong() const { return overlong_; }
  // How many lines had no line end: 1 or 0, the last line.
  std::size_t unended() const { return unended_; }
  // The number of the line that finish() found without its line end, or 0.
  std::size_t unendedNumber() const { return unended_ == 0 ? 0 : number_; }
  // While take is called: where its line starts, in bytes from the first
  // byte fed.
  std::uint64_t lineStart() const { return lineStart_; }

 private:
  void endLine();

  taker take_;
  std::string line_;
  bool tooLong_ = false;
  std::size_t number_;
  std::size_t overlong_ = 0;
  std::size_t unended_ = 0;
  std::uint64_t lineStart_ = 0;
  std::uint64_t fed_ = 0;  // Bytes fed before the current piece's rest.
};

#endif  // ARENA_RESULTS_LINE_SPLITTER_H_
