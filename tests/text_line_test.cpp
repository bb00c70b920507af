#include "game/text_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

// Keeps what is written and counts the flushes; takes at most room bytes,
// and fails its flushes when told.
class counting_buffer : public std::streambuf {
 public:
  std::string written;
  int flushes = 0;
  std::size_t room = std::string::npos;
  bool syncFails = false;

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    const std::size_t taken = std::min(room - written.size(), static_cast<std::size_t>(count));
    written.append(text, taken);
    return static_cast<std::streamsize>(taken);
  }
  int_type overflow(int_type ch) override {
    if (written.size() == room) {
      return traits_type::eof();
    }
    written.push_back(traits_type::to_char_type(ch));
    return ch;
  }
  int sync() override {
    ++flushes;
    return syncFails ? -1 : 0;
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

// A field or a run of blanks comes out whole wherever the line stands: at
// its start, near the end of the room for a line in place, where it crosses
// that end, and past it; a field of 16 characters, the most that goes in
// one piece, and one of 17.
TEST(text_line_test, FieldsAndBlanksComeOutWholeWhereverTheLineStands) {
  const struct {
    int value;
    int width;
    int blanks;
    const char* expected;
  } kPieces[] = {
      {5, 3, 0, "  5"},
      {7, 16, 0, "               7"},
      {7, 17, 0, "                7"},
      {-2147483647 - 1, 3, 0, "-2147483648"},
      {42, 4, 16, "  42                "},
      {42, 4, 17, "  42                 "},
  };
  for (const std::size_t before : {0U, 480U, 493U, 494U, 496U, 497U, 500U, 509U, 512U, 600U}) {
    for (const auto& piece : kPieces) {
      SCOPED_TRACE(std::to_string(before) + " bytes, then \"" + piece.expected + "\"");
      const std::string start(before, 'a');
      text_line line(start);
      line << field{piece.value, piece.width};
      line.blanks(piece.blanks);
      line << "|";
      EXPECT_EQ(line.text(), start + piece.expected + "|");
    }
  }
}

// A line is built in place up to 512 bytes, its line end included, and in
// memory taken for it beyond that: lines on both sides of the edge come out
// whole, each with its line end and a flush.
TEST(text_line_test, LinesOfAnyLengthAreWrittenWholeAndFlushed) {
  for (const std::size_t length : {0U, 1U, 119U, 120U, 125U, 300U, 503U, 504U, 1000U}) {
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

// A line goes to the stream's buffer as the stream's own write and flush
// would give it, and leaves the stream as they would: nothing to a stream
// that is not good, a bad one marked failed too; the tied stream flushed
// first; a buffer that takes less marks the stream bad and failed, a flush
// that fails marks it bad.
TEST(text_line_test, AWriteMarksTheStreamAsTheStreamsOwnWriteWould) {
  const struct {
    const char* label;
    std::ios::iostate before;
    std::size_t room;
    bool syncFails;
    const char* written;
    int flushes;
    std::ios::iostate after;
    bool tieFlushed;
  } kCases[] = {
      {"a good stream", std::ios::goodbit, std::string::npos, false, "line\n", 1, std::ios::goodbit,
       true},
      {"a failed stream", std::ios::failbit, std::string::npos, false, "", 0, std::ios::failbit,
       false},
      {"a bad stream", std::ios::badbit, std::string::npos, false, "", 0,
       std::ios::badbit | std::ios::failbit, false},
      {"a stream at its end", std::ios::eofbit, std::string::npos, false, "", 0, std::ios::eofbit,
       false},
      {"a buffer that takes all but a byte", std::ios::goodbit, 4, false, "line", 0,
       std::ios::badbit | std::ios::failbit, true},
      {"a buffer that takes every byte", std::ios::goodbit, 5, false, "line\n", 1,
       std::ios::goodbit, true},
      {"a flush that fails", std::ios::goodbit, std::string::npos, true, "line\n", 1,
       std::ios::badbit, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    counting_buffer buffer;
    buffer.room = c.room;
    buffer.syncFails = c.syncFails;
    std::ostream out(&buffer);
    counting_buffer tiedBuffer;
    std::ostream tied(&tiedBuffer);
    out.tie(&tied);
    out.setstate(c.before);
    text_line("line").writeTo(out);
    EXPECT_EQ(buffer.written, c.written);
    EXPECT_EQ(buffer.flushes, c.flushes);
    EXPECT_EQ(out.rdstate(), c.after);
    EXPECT_EQ(tiedBuffer.flushes > 0, c.tieFlushed);
  }
}
