/*
 * Checks that bytes cut into pieces give the same numbered lines and counts whatever the piece
 * size. A helper feeds the pieces, finishes, and gathers the lines handed to the callback with the
 * two counts, which the tests then compare.
 */
#include "results/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/result_line.h"

namespace {

struct split {
  std::vector<std::string> lines;  // "number:text"
  std::size_t overlong = 0;
  std::size_t unended = 0;
};

// piece must be above zero, or the loop would never advance; substr shortens the last piece to
// what is left. The counts are read after finish(), since only the end of the bytes tells that a
// last line has no line end.
split splitInPieces(const std::string& bytes, std::size_t piece) {
  split result;
  line_splitter lines([&result](std::size_t number, std::string_view line) {
    result.lines.push_back(std::to_string(number) + ":" + std::string(line));
  });
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    lines.feed(std::string_view(bytes).substr(at, piece));
  }
  lines.finish();
  result.overlong = lines.overlong();
  result.unended = lines.unended();
  return result;
}

}  // namespace

TEST(line_splitter_test, LinesAreNumberedInTheFileWhateverThePieces) {
  const std::string bytes = "a\n\nbc\n\n\ndef\n";  // Empty lines still count.
  for (const std::size_t piece : {1U, 2U, 3U, 100U}) {
    SCOPED_TRACE(piece);
    const split result = splitInPieces(bytes, piece);
    EXPECT_EQ(result.lines, (std::vector<std::string>{"1:a", "3:bc", "6:def"}));
    EXPECT_EQ(result.overlong, 0U);
    EXPECT_EQ(result.unended, 0U);
  }
  EXPECT_TRUE(splitInPieces("", 1).lines.empty());
  EXPECT_TRUE(splitInPieces("\n\n", 1).lines.empty());
}

// A last line that has no line end is a write cut short: never taken, only
// counted, however the pieces fall; a line end alone after it makes it whole.
TEST(line_splitter_test, ALastLineWithoutItsLineEndIsCountedAndNeverTaken) {
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
    // An unended line that is also too long counts as overlong only.
    std::size_t unended;
    std::size_t overlong;
  } kCases[] = {
      {"a\nbc", {"1:a"}, 1, 0},
      {"a\nbc\n", {"1:a", "2:bc"}, 0, 0},
      {"a\n\n", {"1:a"}, 0, 0},
      {"x", {}, 1, 0},
      {"a\n\r", {"1:a"}, 1, 0},
      {"a\n" + std::string(kLineLimit, 'y'), {"1:a"}, 0, 1},  // Too long: counted once.
  };
  for (const auto& c : kCases) {
    for (const std::size_t piece : {1U, 2U, 4096U}) {
      SCOPED_TRACE(c.bytes.substr(0, 10) + " in pieces of " + std::to_string(piece));
      const split result = splitInPieces(c.bytes, piece);
      EXPECT_EQ(result.lines, c.lines);
      EXPECT_EQ(result.unended, c.unended);
      EXPECT_EQ(result.overlong, c.overlong);
    }
  }
}

TEST(line_splitter_test, ALineTooLongIsCountedAndItsNeighboursKept) {
  const std::string longest(kLineLimit - 1, 'x');  // With its line end, at the limit.
  const std::string tooLong(kLineLimit, 'y');
  for (const std::size_t piece : {1U, 4096U, 100000U}) {
    SCOPED_TRACE(piece);
    std::string file = "a\n";
    file.append(longest).append("\n").append(tooLong).append("\nb\n").append(tooLong);
    const split result = splitInPieces(file, piece);
    ASSERT_EQ(result.lines.size(), 3U);
    EXPECT_EQ(result.lines[0], "1:a");
    EXPECT_EQ(result.lines[1], "2:" + longest);
    EXPECT_EQ(result.lines[2], "4:b");
    EXPECT_EQ(result.overlong, 2U);
  }
}
