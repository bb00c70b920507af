#ifndef ARENA_RESULTS_LINE_SPLITTER_H_
#define ARENA_RESULTS_LINE_SPLITTER_H_

#include "results/room.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Cuts the bytes of a results file, given in pieces of any size, into its
// lines, numbered from 1, with memory bounded whatever the file holds: a
// line longer than kLineLimit is never held, only counted and passed over.
// Empty lines (where a cut write was mended) are passed over too.
class line_splitter {
 public:
  // Called with each line that may be a game's, its number and its text
  // without the line end.
  using taker = std::function<void(std::size_t number, std::string_view line)>;

  explicit line_splitter(taker take);

  void feed(std::string_view bytes);
  // The end of the file: a last line with no line end is a line too.
  void finish();

  // How many lines were too long to be any game's.
  std::size_t overlong() const { return overlong_; }

 private:
  void endLine();

  taker take_;
  std::string line_;
  bool tooLong_ = false;
  std::size_t number_ = 1;
  std::size_t overlong_ = 0;
};

#endif  // ARENA_RESULTS_LINE_SPLITTER_H_
