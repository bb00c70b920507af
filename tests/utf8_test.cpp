#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

TEST(utf8_test, DecodesValidCharactersAndRefusesTheRest) {
  const struct {
    const char* kind;
    std::string text;
    char32_t code;
    std::size_t length;  // 0: no valid character.
  } kCases[] = {
      {"ASCII", "A", U'A', 1},
      {"two bytes", "\xc3\xa9", U'\u00e9', 2},
      {"three bytes", "\xe2\x82\xac", U'\u20ac', 3},
      {"four bytes", "\xf0\x9f\x97\xa1", U'\U0001f5e1', 4},
      {"the last code point", "\xf4\x8f\xbf\xbf", U'\U0010ffff', 4},
      {"past the last", "\xf4\x90\x80\x80", 0, 0},
      {"overlong", "\xc0\xaf", 0, 0},
      {"overlong three", "\xe0\x80\xaf", 0, 0},
      {"a surrogate", "\xed\xa0\x80", 0, 0},
      {"a stray continuation", "\x80", 0, 0},
      {"no UTF-8 byte", "\xff", 0, 0},
      {"cut short", "\xe2\x82", 0, 0},
      {"broken by ASCII",
       "\xe2"
       "A\xac",
       0, 0},
      {"empty", "", 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    const utf8_character found = decodeCharacter(c.text);
    EXPECT_EQ(found.length, c.length);
    if (c.length != 0) {
      EXPECT_EQ(found.code, c.code);
    }
  }
}

TEST(utf8_test, ControlsAreC0DelAndC1) {
  for (const char32_t code : {U'\0', U'\x1b', U'\x1f', U'\x7f', U'\u0080', U'\u009f'}) {
    EXPECT_TRUE(isControl(code)) << static_cast<unsigned>(code);
  }
  for (const char32_t code : {U' ', U'~', U'\u00a0', U'\u00e9'}) {
    EXPECT_FALSE(isControl(code)) << static_cast<unsigned>(code);
  }
}

namespace {

int everyCharacterTwo(char32_t /*code*/) { return 2; }

}  // namespace

TEST(utf8_test, ColumnsCountControlsAndBadBytesOneEach) {
  // Printable characters take what the back-end says; a control or a byte
  // that is no UTF-8 takes 1, whatever the back-end would say.
  EXPECT_EQ(columnsOf("ab", everyCharacterTwo), 4);
  EXPECT_EQ(columnsOf("\xc3\xa9", everyCharacterTwo), 2);
  EXPECT_EQ(columnsOf("a\x1b\x7f\xc2\x9b", everyCharacterTwo), 5);
  EXPECT_EQ(columnsOf("\xff\xe2\x82", everyCharacterTwo), 3);
  EXPECT_EQ(columnsOf("", everyCharacterTwo), 0);
}

TEST(utf8_test, PrintableTextShowsEachControlAndBadByteAsOneQuestionMark) {
  const struct {
    const char* kind;
    std::string text;
    std::string shown;
  } kCases[] = {
      {"ASCII", "Hero 1.0", "Hero 1.0"},
      {"printable UTF-8", "\xc3\xa9\xe5\x8b\x87\xf0\x9f\x97\xa1",
       "\xc3\xa9\xe5\x8b\x87\xf0\x9f\x97\xa1"},
      {"C0 and DEL", "a\x1b[2J\x7f\n", "a?[2J??"},
      {"C1 in UTF-8",
       "\xc2\x9b"
       "1m\xc2\x9f",
       "?1m?"},
      {"a stray byte",
       "\x9b"
       "1m",
       "?1m"},
      {"bad bytes, one each", "\xff\xe2\x82", "???"},
      {"the first printable past C1", "\xc2\xa0", "\xc2\xa0"},
      {"empty", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(printable(c.text), c.shown);
  }
}
