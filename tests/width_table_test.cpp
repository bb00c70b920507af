#include "text/width_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "text/text_width.h"

#if defined(ARENA_HAVE_UTF8PROC)
#include <utf8proc.h>
#endif

// The game's table against the library it was made from, for every code
// point. Where the installed utf8proc is another release, its widths may
// rightly differ, and the test says so and skips: the game keeps its table.
TEST(width_table_test, GivesEveryCodePointTheWidthOfUtf8proc) {
#if defined(ARENA_HAVE_UTF8PROC)
  // The library's own answer: Debian's pkg-config file names another release.
  const char* const installed = utf8proc_version();
  if (std::strcmp(installed, kWidthTableUtf8proc) != 0) {
    GTEST_SKIP() << "the width table is made from utf8proc " << kWidthTableUtf8proc
                 << ", the installed one is " << installed;
  }
  int differences = 0;
  for (char32_t code = 0; code <= 0x10ffff; ++code) {
    const int expected = utf8proc_charwidth(static_cast<utf8proc_int32_t>(code));
    if (characterColumns(code) != expected && ++differences <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(code) << ": table "
                    << characterColumns(code) << ", utf8proc " << expected;
    }
  }
  EXPECT_EQ(differences, 0);
#else
  GTEST_SKIP() << "built without utf8proc (libutf8proc-dev): the width table is not compared";
#endif
}
