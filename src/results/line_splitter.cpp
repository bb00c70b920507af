/*
 * Gathers bytes in line_ until a line end comes, so a line may span several calls of feed; endLine
 * then passes it to take_, counts it or drops it. finish belongs after the last feed.
 */
#include "results/line_splitter.h"

#include <utility>

#include "results/result_line.h"

line_splitter::line_splitter(taker take, std::size_t first)
    : take_(std::move(take)), number_(first) {}

void line_splitter::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (!tooLong_) {
      if (line_.size() + piece.size() >= kLineLimit) {
        tooLong_ = true;
        line_.clear();
        line_.shrink_to_fit();
      } else {
        line_.append(piece);
      }
    }
    if (end == std::string_view::npos) {
      fed_ += bytes.size();
      return;
    }
    fed_ += end + 1;
    endLine();
    // Moved only after endLine, since take_ may ask lineStart() about the line it was given.
    lineStart_ = fed_;
    bytes.remove_prefix(end + 1);
  }
}

void line_splitter::finish() {
  if (tooLong_) {
    ++overlong_;
  } else if (!line_.empty()) {
    ++unended_;
  }
  // number_ stays as it is, for unendedNumber() to report.
  line_.clear();
  tooLong_ = false;
}

void line_splitter::endLine() {
  if (tooLong_) {
    ++overlong_;
  } else if (!line_.empty()) {
    take_(number_, line_);
  }
  ++number_;
  line_.clear();
  tooLong_ = false;
}
