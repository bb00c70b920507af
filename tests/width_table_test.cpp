#include "text/width_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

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

constexpr char32_t kLastCode = 0x10ffff;

#if defined(ARENA_HAVE_UTF8PROC)
// A width that Unicode changed after 15.0, the release the table's utf8proc
// follows, for characters that 15.0 already had. A newer utf8proc gives the
// new width; the game keeps 15.0's until its table is remade.
struct WidthChange {
  char32_t first;
  char32_t last;
  int before;
  int after;
  const char* unicode;
};

// Unicode 16.0 made 188 Yijing and Tai Xuan Jing symbols and the counting
// rods wide (utf8proc 2.10.0 and later).
constexpr WidthChange kWidthChangesSince15[] = {
    {0x2630, 0x2637, 1, 2, "16.0"},    // the trigrams
    {0x268a, 0x268f, 1, 2, "16.0"},    // the monograms and digrams
    {0x4dc0, 0x4dff, 1, 2, "16.0"},    // the hexagrams
    {0x1d300, 0x1d356, 1, 2, "16.0"},  // the Tai Xuan Jing tetragrams
    {0x1d360, 0x1d376, 1, 2, "16.0"},  // the counting rods
};

const WidthChange* knownChange(char32_t code, int table, int release) {
  const auto* const change =
      std::find_if(std::begin(kWidthChangesSince15), std::end(kWidthChangesSince15),
                   [&](const WidthChange& known) {
                     return code >= known.first && code <= known.last && table == known.before &&
                            release == known.after;
                   });
  return change == std::end(kWidthChangesSince15) ? nullptr : change;
}
#endif

// The code points that a DerivedAge.txt assigns in Unicode 15.0 or before:
// its lines are "0000..001F    ; 1.1 #", or a lone code point, then the age.
std::vector<bool> assignedByUnicode15(std::istream& ages) {
  std::vector<bool> assigned(kLastCode + 1);
  std::string line;
  while (std::getline(ages, line)) {
    unsigned first = 0;
    unsigned last = 0;
    unsigned major = 0;
    unsigned minor = 0;
    if (std::sscanf(line.c_str(), "%x..%x ; %u.%u", &first, &last, &major, &minor) != 4) {
      if (std::sscanf(line.c_str(), "%x ; %u.%u", &first, &major, &minor) != 3) {
        continue;
      }
      last = first;
    }
    if (major < 15 || (major == 15 && minor == 0)) {
      for (unsigned code = first; code <= last && code <= kLastCode; ++code) {
        assigned[code] = true;
      }
    }
  }
  return assigned;
}

}  // namespace

TEST(width_table_test, ReadsTheAgesOfUnicodeCharacters) {
  struct Case {
    const char* ages;
    char32_t code;
    bool assigned;
  };
  const Case cases[] = {
      {"0041..005A    ; 1.1 #  [26] LATIN CAPITAL LETTER A..Z\n", 0x41, true},
      {"0041..005A    ; 1.1 #  [26] LATIN CAPITAL LETTER A..Z\n", 0x5a, true},
      {"0041..005A    ; 1.1 #  [26] LATIN CAPITAL LETTER A..Z\n", 0x5b, false},
      {"1F6DC         ; 15.0 #       WIRELESS\n", 0x1f6dc, true},
      {"31350..323AF  ; 15.0 # [4192] CJK UNIFIED IDEOGRAPH-31350..323AF\n", 0x323af, true},
      {"2EBF0..2EE5D  ; 15.1 # [622] CJK UNIFIED IDEOGRAPH-2EBF0..2EE5D\n", 0x2ebf0, false},
      {"1FAE9         ; 16.0 #       FACE WITH BAGS UNDER EYES\n", 0x1fae9, false},
      {"# 0041..005A ; 1.1\n", 0x41, false},
  };
  for (const Case& c : cases) {
    std::istringstream ages(c.ages);
    EXPECT_EQ(assignedByUnicode15(ages)[c.code], c.assigned) << c.ages;
  }
}

// The game's table against the library it was made from, every code point;
// against another release, every code point that Unicode 15.0 assigns. A
// width that Unicode has changed since (kWidthChangesSince15) is a finding,
// said and kept: the game pads by its own table until it is remade. Any
// other difference fails: the table or the release has drifted unexplained.
TEST(width_table_test, GivesEachCodePointTheWidthOfUtf8proc) {
  // The two stages that the game reads give what the runs give.
  int fromTheRuns = 0;
  for (char32_t code = 0; code <= 0x10ffff; ++code) {
    if (characterColumns(code) != runColumns(code) && ++fromTheRuns <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(code) << ": two stages "
                    << characterColumns(code) << ", runs " << runColumns(code);
    }
  }
  EXPECT_EQ(fromTheRuns, 0);
  // Past the last code point, a column, as the "?" of a character that is none.
  EXPECT_EQ(characterColumns(0x110000), 1);
  EXPECT_EQ(characterColumns(0xffffffff), 1);
  // Each block that the index names is in the table.
  EXPECT_LT(*std::max_element(kWidthBlockOf, kWidthBlockOf + kWidthBlockIndexSize),
            kWidthBlockCount);
#if defined(ARENA_HAVE_UTF8PROC)
  // The library's own answer: Debian's pkg-config file names another release.
  const char* const installed = utf8proc_version();
  const bool sameRelease = std::strcmp(installed, kWidthTableUtf8proc) == 0;
  std::vector<bool> compared(kLastCode + 1, true);
  if (!sameRelease) {
#if defined(ARENA_UNICODE_AGES)
    std::ifstream ages(ARENA_UNICODE_AGES);
    ASSERT_TRUE(ages) << "cannot read " << ARENA_UNICODE_AGES;
    compared = assignedByUnicode15(ages);
#else
    GTEST_SKIP() << "the width table is made from utf8proc " << kWidthTableUtf8proc
                 << ", the installed one is " << installed
                 << ", and without Unicode's DerivedAge.txt (unicode-data) the characters"
                 << " of Unicode 15.0 are not known";
#endif
  }
  int comparedCount = 0;
  int findings = 0;
  int differences = 0;
  for (char32_t code = 0; code <= kLastCode; ++code) {
    if (!compared[code]) {
      continue;
    }
    ++comparedCount;
    const int table = characterColumns(code);
    const int release = utf8proc_charwidth(static_cast<utf8proc_int32_t>(code));
    if (table == release) {
      continue;
    }
    const WidthChange* const change = sameRelease ? nullptr : knownChange(code, table, release);
    if (change != nullptr) {
      if (++findings <= 3) {
        std::printf("finding: utf8proc %s gives U+%04X %d columns (Unicode %s), the table %d\n",
                    installed, static_cast<unsigned>(code), release, change->unicode, table);
      }
    } else if (++differences <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(code) << ": table " << table
                    << ", utf8proc " << installed << " " << release;
    }
  }
  if (findings > 0) {
    std::printf(
        "finding: %d widths of utf8proc %s that Unicode changed after 15.0; the table"
        " keeps utf8proc %s's until it is remade\n",
        findings, installed, kWidthTableUtf8proc);
    RecordProperty("findings", findings);
  }
  EXPECT_EQ(differences, 0);
  // Unicode 15.0 gives an age to 288,833 code points, with private use and
  // surrogates.
  EXPECT_GT(comparedCount, 280000) << "compared too few code points";
#else
  GTEST_SKIP() << "built without utf8proc (libutf8proc-dev): the table is not compared with it";
#endif
}
