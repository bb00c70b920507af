#include "text/text_width.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/utf8.h"

// The game's one width rule, run on Linux and, in the Windows build, under
// Wine: both must give every row the same columns, and so must the page.
TEST(text_width_test, CountsTheColumnsOfNamesAlikeOnEveryPlatform) {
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
      // The names that platforms' own tables count differently.
      {"two emoji", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80", 4},
      {"emoji and skin tone, each wide", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", 4},
      {"family joined by ZWJ: three wide, two none",
       "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7", 6},
      {"zero width space",
       "a\xe2\x80\x8b"
       "b",
       2},
      {"Hangul syllable", "\xea\xb0\x80", 2},
      {"Hangul leading and vowel jamo", "\xe1\x84\x80\xe1\x85\xa1", 3},
      {"high voltage", "\xe2\x9a\xa1", 2},
      {"emoji of Unicode 15 (U+1FABF)", "\xf0\x9f\xaa\xbf", 2},
      {"language tag (U+E0001)", "\xf3\xa0\x80\x81", 0},
      {"Devanagari ka and virama", "\xe0\xa4\x95\xe0\xa5\x8d", 1},
      {"left-pointing angle bracket (U+2329)", "\xe2\x8c\xa9", 2},
      {"Hangul jamo extended-A (U+A960)", "\xea\xa5\xa0", 2},
      {"ASCII and emoji", "Ann\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd\xea\xb0\x80\xe0\xa4\x95\xe0\xa5\x8d",
       10},
      // Controls and bytes that are no UTF-8 take one column each.
      {"invalid bytes", "A\xff\xfe", 3},
      {"cut character", "A\xe5\x8b", 3},
      {"C0 controls", "X\x1b[2J\a", 6},
      {"DEL and C1", "\x7f\xc2\x9b", 2},
      // Reordering controls take one column each, the "?" a terminal shows,
      // where the table gives them none: a pipe pads them as a terminal does.
      {"right-to-left override",
       "\xe2\x80\xae"
       "ab",
       3},
      {"every reordering control",
       "\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad"
       "\xe2\x80\xae\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
       12},
      {"their neighbours keep the table's: ZWJ and U+206A", "\xe2\x80\x8d\xe2\x81\xaa", 0},
      {"raw C1 bytes",
       "\x9b"
       "2J\x9d",
       4},
      {"an overlong form", "\xc0\x9b", 2},
      {"a surrogate", "\xed\xa0\x80", 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(textColumns(c.text), c.columns);
  }
  EXPECT_EQ(textColumns(std::string_view("a\0b", 3)), 3) << "NUL is a control, one column";
}

// Where the table's runs meet, each side keeps its own width.
TEST(text_width_test, EachCodePointTakesItsOwnRun) {
  const struct {
    char32_t code;
    int columns;
  } kCases[] = {
      {U'\0', 0},    {U' ', 1},       {U'~', 1},    {0x02ff, 1},  {0x0300, 0},  {0x036f, 0},
      {0x0370, 1},   {0x10ff, 1},     {0x1100, 2},  {0x115f, 2},  {0x1160, 1},  {0x1161, 1},
      {0x3000, 2},   {0xac00, 2},     {0xd7a3, 2},  {0xd7a4, 1},  {0xe000, 1},  {0xfe0f, 0},
      {0xff01, 2},   {0x1f600, 2},    {0x1fabf, 2}, {0x20000, 2}, {0xe0001, 0}, {0x10ffff, 1},
      {0x110000, 1}, {0xffffffff, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<unsigned>(c.code));
    EXPECT_EQ(characterColumns(c.code), c.columns);
  }
}

// What a pipe counts for a name is what the terminal's "?"s and characters
// take: the same frame, whichever way the game's output goes.
TEST(text_width_test, ANameTakesTheColumnsOfWhatATerminalIsShown) {
  for (const std::string_view name :
       {"Hero", "Zo\xc3\xab\xe5\x8b\x87",
        "\xe2\x80\xae"
        "olleH",
        "a\xd8\x9c\xe2\x81\xa6"
        "b\xe2\x81\xa9",
        "X\x9b"
        "2J\x9d"
        "52;c;\x07Y",
        "\xff\xe5\x8b\xc0\x9b\xed\xa0\x80", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9",
        "e\xcc\x81\xe2\x80\x8f"}) {
    SCOPED_TRACE(std::string(name));
    EXPECT_EQ(textColumns(name), textColumns(printable(name)));
  }
}
