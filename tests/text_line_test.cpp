#include "game/text_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

// Keeps what is written and counts the flushes.
class counting_buffer : public std::streambuf {
 public:
  std::string written;
  int flushes = 0;

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    written.append(text, static_cast<std::size_t>(count));
    return count;
  }
  int sync() override {
    ++flushes;
    return 0;
  }
};

std::string asTheStreamWrites(double number) {
  std::ostringstream out;
  out << number;
  return out.str();
}

}  // namespace

// Whole numbers below a million are written without the stream, any other
// double by the stream: both sides of that edge, each as the stream itself
// writes it on this platform.
TEST(text_line_test, DoublesComeOutAsTheStreamWritesThem) {
  const struct {
    double number;
    const char* expected;
  } kCases[] = {
      {0.0, "0"},
      {75.0, "75"},
      {-5.0, "-5"},
      {999999.0, "999999"},
      {-999999.0, "-999999"},
      {1e6, "1e+06"},
      {-1e6, "-1e+06"},
      {1234567.0, "1.23457e+06"},
      {2.5, "2.5"},
      {999999.5, "1e+06"},
      {-0.0, "-0"},
      {HUGE_VAL, "inf"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(asTheStreamWrites(c.number), c.expected) << "this platform's stream";
    text_line line;
    line << c.number;
    EXPECT_EQ(line.text(), c.expected);
  }
}

TEST(text_line_test, FieldsAreRightAlignedAndNeverCut) {
  const struct {
    int value;
    int width;
    const char* expected;
  } kCases[] = {
      {5, 3, "  5"},
      {-5, 3, " -5"},
      {999, 3, "999"},
      {1000, 3, "1000"},
      {INT_MIN, 3, "-2147483648"},
      {0, 0, "0"},
      {7, -3, "7"},
      {7, 20, "                   7"},  // More blanks than are added at once.
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    text_line line;
    line << field{c.value, c.width};
    EXPECT_EQ(line.text(), c.expected);
  }
}

// A line is built in place up to 128 bytes, its line end included, and in
// memory taken for it beyond that: lines on both sides of the edge come out
// whole, each with its line end and a flush.
TEST(text_line_test, LinesOfAnyLengthAreWrittenWholeAndFlushed) {
  for (const std::size_t length : {0U, 1U, 119U, 120U, 125U, 300U}) {
    SCOPED_TRACE(length);
    const std::string start(length / 2, 'a');
    const std::string rest(length - start.size(), 'b');
    counting_buffer buffer;
    std::ostream out(&buffer);
    text_line line(start);
    line << rest << field{42, 4} << ' ' << "end";
    line.writeTo(out);
    EXPECT_EQ(buffer.written, start + rest + "  42 end\n");
    EXPECT_EQ(buffer.flushes, 1);
  }
}
