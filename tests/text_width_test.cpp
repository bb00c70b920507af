#include "terminal/text_width.h"

#include <gtest/gtest.h>

// The terminal's own widths: utf8proc's on POSIX systems, the Windows API's
// under Wine; the same table holds for both.
TEST(text_width_test, CountsTheColumnsATerminalShows) {
  const struct {
    const char* kind;
    const char* text;
    int columns;
  } kCases[] = {
      {"ASCII", "Hero", 4},
      {"Latin accents", "Zo\xc3\xab", 3},
      {"Latin accents", "Bj\xc3\xb6rn", 5},
      {"CJK", "\xe5\x8b\x87\xe8\x80\x85", 4},
      {"Hiragana", "\xe3\x81\x82", 2},
      {"combining mark", "Zoe\xcc\x88", 3},
      {"invalid bytes", "A\xff\xfe", 3},
      {"cut character", "A\xe5\x8b", 3},
      {"C0 controls", "X\x1b[2J\a", 6},
      {"DEL and C1", "\x7f\xc2\x9b", 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(columnsOnTerminal(c.text), c.columns);
  }
}
