#include "text/width_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "text/text_width.h"

#if defined(ARENA_HAVE_UTF8PROC)
#include <utf8proc.h>
#endif

namespace {

// The width of code by the runs: the last run that starts at or before it.
int runColumns(char32_t code) {
  const std::uint32_t key = static_cast<std::uint32_t>(code) << 2U | 3U;
  const std::uint32_t* const after = std::upper_bound(kWidthRuns, kWidthRuns + kWidthRunCount, key);
  return static_cast<int>(*(after - 1) & 3U);
}

}  // namespace

// The game's table against both forms that the generator writes and against
// the library it was made from, for every code point: the two stages that
// the game reads must give what the runs give, wherever utf8proc is; and
// where the installed utf8proc is the table's own release, both must give
// what the library gives. Where it is another release, its widths may
// rightly differ, and the test says so and skips that half: the game keeps
// its table.
TEST(width_table_test, GivesEveryCodePointTheWidthOfUtf8proc) {
  int differences = 0;
  for (char32_t code = 0; code <= 0x10ffff; ++code) {
    if (characterColumns(code) != runColumns(code) && ++differences <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(code) << ": two stages "
                    << characterColumns(code) << ", runs " << runColumns(code);
    }
  }
  EXPECT_EQ(differences, 0);
  // Past the last code point, a column, as the "?" of a character that is none.
  EXPECT_EQ(characterColumns(0x110000), 1);
  EXPECT_EQ(characterColumns(0xffffffff), 1);
  // Each block that the index names is in the table.
  EXPECT_LT(*std::max_element(kWidthBlockOf, kWidthBlockOf + kWidthBlockIndexSize),
            kWidthBlockCount);
#if defined(ARENA_HAVE_UTF8PROC)
  // The library's own answer: Debian's pkg-config file names another release.
  const char* const installed = utf8proc_version();
  if (std::strcmp(installed, kWidthTableUtf8proc) != 0) {
    GTEST_SKIP() << "the width table is made from utf8proc " << kWidthTableUtf8proc
                 << ", the installed one is " << installed;
  }
  int fromLibrary = 0;
  for (char32_t code = 0; code <= 0x10ffff; ++code) {
    const int expected = utf8proc_charwidth(static_cast<utf8proc_int32_t>(code));
    if (characterColumns(code) != expected && ++fromLibrary <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(code) << ": table "
                    << characterColumns(code) << ", utf8proc " << expected;
    }
  }
  EXPECT_EQ(fromLibrary, 0);
#else
  GTEST_SKIP() << "built without utf8proc (libutf8proc-dev): the table is not compared with it";
#endif
}
