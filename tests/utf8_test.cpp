#include "text/utf8.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "text/text_width.h"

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

// The one rule for what a name may put on a terminal: whatever could drive
// the terminal or turn its line around becomes one "?" a character (one a
// byte, where the bytes are no UTF-8), and every other character is shown as
// it is, the neighbours of each range included.
TEST(utf8_test, ANameShowsNothingThatCouldDriveOrReorderATerminal) {
  const struct {
    const char* kind;
    std::string text;
    std::string shown;
  } kCases[] = {
      // Raw C1 bytes, which terminals that take 8-bit controls obey.
      {"raw CSI",
       "X\x9b"
       "2J",
       "X?2J"},
      {"raw OSC and ST",
       "He\x9d"
       "0;title\x9c"
       "ro",
       "He?0;title?ro"},
      {"ESC", "\x1b[2J", "?[2J"},
      {"BEL", "a\a", "a?"},
      {"DEL", "\x7f", "?"},
      {"encoded CSI and OSC", "\xc2\x9b\xc2\x9d", "??"},
      // The format controls that reorder a line, each one.
      {"Arabic letter mark U+061C",
       "a\xd8\x9c"
       "b",
       "a?b"},
      {"left-to-right mark U+200E",
       "a\xe2\x80\x8e"
       "b",
       "a?b"},
      {"right-to-left mark U+200F",
       "a\xe2\x80\x8f"
       "b",
       "a?b"},
      {"left-to-right embedding U+202A", "\xe2\x80\xaa", "?"},
      {"right-to-left embedding U+202B", "\xe2\x80\xab", "?"},
      {"pop directional formatting U+202C", "\xe2\x80\xac", "?"},
      {"left-to-right override U+202D", "\xe2\x80\xad", "?"},
      {"right-to-left override U+202E",
       "\xe2\x80\xae"
       "olleH",
       "?olleH"},
      {"left-to-right isolate U+2066", "\xe2\x81\xa6", "?"},
      {"right-to-left isolate U+2067", "\xe2\x81\xa7", "?"},
      {"first strong isolate U+2068", "\xe2\x81\xa8", "?"},
      {"pop directional isolate U+2069", "\xe2\x81\xa9", "?"},
      // Bytes that are no UTF-8: one "?" each.
      {"a cut character", "\xe5\x8b", "??"},
      {"a cut character before ASCII",
       "\xe5\x8b"
       "A",
       "??A"},
      {"a cut emoji", "\xf0\x9f\x98", "???"},
      {"an overlong ESC", "\xc0\x9b", "??"},
      {"an overlong slash", "\xe0\x80\xaf", "???"},
      {"a surrogate", "\xed\xa0\x80", "???"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "????"},
      // Shown as they are: plain text, and the neighbours of each range.
      {"ASCII", "Hero 1.0 ~", "Hero 1.0 ~"},
      {"accented Latin", "Zo\xc3\xab Bj\xc3\xb6rn", "Zo\xc3\xab Bj\xc3\xb6rn"},
      {"CJK", "\xe5\x8b\x87\xe8\x80\x85", "\xe5\x8b\x87\xe8\x80\x85"},
      {"emoji with a skin tone", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd",
       "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"},
      {"no-break space, past C1", "\xc2\xa0", "\xc2\xa0"},
      {"Arabic semicolon U+061B and U+061D", "\xd8\x9b\xd8\x9d", "\xd8\x9b\xd8\x9d"},
      {"zero width joiner U+200D", "\xe2\x80\x8d", "\xe2\x80\x8d"},
      {"hyphen U+2010", "\xe2\x80\x90", "\xe2\x80\x90"},
      {"paragraph separator U+2029", "\xe2\x80\xa9", "\xe2\x80\xa9"},
      {"narrow no-break space U+202F", "\xe2\x80\xaf", "\xe2\x80\xaf"},
      {"U+2065, before the isolates", "\xe2\x81\xa5", "\xe2\x81\xa5"},
      {"U+206A, after them", "\xe2\x81\xaa", "\xe2\x81\xaa"},
      {"Hebrew letters", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"},
      {"nothing", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(printable(c.text), c.shown);
    std::string oneByOne;
    std::string_view rest = c.text;
    while (!rest.empty()) {
      const std::size_t taken = appendPrintable(oneByOne, rest);
      ASSERT_GE(taken, 1U);
      rest.remove_prefix(taken);
    }
    EXPECT_EQ(oneByOne, c.shown) << "character by character";
  }
  std::string none;
  EXPECT_EQ(appendPrintable(none, ""), 0U);
  EXPECT_EQ(none, "");
}

TEST(utf8_test, ReorderingControlsAreTheMarksEmbeddingsOverridesAndIsolates) {
  for (const char32_t code : std::initializer_list<char32_t>{0x061c, 0x200e, 0x200f, 0x202a, 0x202c,
                                                             0x202e, 0x2066, 0x2069}) {
    EXPECT_TRUE(isReordering(code)) << std::hex << static_cast<unsigned>(code);
    EXPECT_TRUE(isShownAsQuestionMark(code)) << std::hex << static_cast<unsigned>(code);
  }
  for (const char32_t code : std::initializer_list<char32_t>{
           0x061b, 0x061d, 0x200d, 0x2010, 0x2029, 0x202f, 0x2065, 0x206a, 0x05d0, 0x0627}) {
    EXPECT_FALSE(isReordering(code)) << std::hex << static_cast<unsigned>(code);
    EXPECT_FALSE(isShownAsQuestionMark(code)) << std::hex << static_cast<unsigned>(code);
  }
  for (const char32_t code : {U'\0', U'\x1b', U'\x7f', U'\u009b', U'\u009f'}) {
    EXPECT_FALSE(isReordering(code)) << std::hex << static_cast<unsigned>(code);
    EXPECT_TRUE(isShownAsQuestionMark(code)) << std::hex << static_cast<unsigned>(code);
  }
}

// At a terminal whose character set is not UTF-8, a name reaches it in
// printable ASCII alone: each character outside ASCII becomes as many "?"
// as the columns it takes, so the frame around it stays as straight as in
// UTF-8, and what the UTF-8 rule shows as "?" stays one "?".
TEST(utf8_test, AtATerminalThatIsNotUtf8ANameIsAsciiInTheSameColumns) {
  const struct {
    const char* kind;
    std::string text;
    std::string shown;
  } kCases[] = {
      {"ASCII", "Hero 1.0 ~", "Hero 1.0 ~"},
      {"an accented letter", "Zo\xc3\xab", "Zo?"},
      {"the first letter past C1", "\xc2\xa0", "?"},
      {"a CJK letter, holding 0x9D", "\xe6\x9d\x8e", "??"},
      {"an emoji", "\xf0\x9f\x91\x8d", "??"},
      {"a combining mark after its letter", "e\xcc\x81", "e"},
      {"a zero width joiner",
       "a\xe2\x80\x8d"
       "b",
       "ab"},
      {"OSC and ST inside letters",
       "He\xc3\x9d"
       "0;title-from-name\xc3\x9c"
       "ro",
       "He?0;title-from-name?ro"},
      {"encoded C1", "\xc2\x9b\xc2\x9d", "??"},
      {"raw C1 and bad bytes", "\x9b\xff\xe5\x8b", "????"},
      {"ESC and DEL", "\x1b[2J\x7f", "?[2J?"},
      {"a reordering control",
       "\xe2\x80\xae"
       "ab",
       "?ab"},
      {"nothing", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    const std::string shown = printableInAscii(c.text, characterColumns);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(textColumns(shown), textColumns(c.text)) << "the same columns";
    std::string oneByOne;
    std::string_view rest = c.text;
    while (!rest.empty()) {
      const std::size_t taken = appendPrintableInAscii(oneByOne, rest, characterColumns);
      ASSERT_GE(taken, 1U);
      rest.remove_prefix(taken);
    }
    EXPECT_EQ(oneByOne, c.shown) << "character by character";
  }
}

// An argument or a path quoted in a message: shown by the rule, and cut to
// its first characters (letters, not bytes) when it is longer.
TEST(utf8_test, APrefixShowsAtMostItsCharactersByTheRule) {
  const struct {
    const char* kind;
    std::string text;
    std::size_t limit;
    std::string shown;
  } kCases[] = {
      {"shorter", "--sed", 6, "--sed"},
      {"exactly the limit", "--seed", 6, "--seed"},
      {"one more", "--seedy", 6, "--seed..."},
      {"letters of two bytes", "\xc3\xa9\xc3\xa9\xc3\xa9", 2, "\xc3\xa9\xc3\xa9..."},
      {"letters of two bytes, at the limit", "\xc3\xa9\xc3\xa9", 2, "\xc3\xa9\xc3\xa9"},
      {"controls, shown and counted", "\x1b[31m\x9b\a", 7, "?[31m??"},
      {"controls past the limit", "a\x1b\x9b\a", 2, "a?..."},
      {"nothing", "", 4, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(printablePrefix(c.text, c.limit), c.shown);
  }
}

// The run that a terminal is shown byte for byte: every character that the
// rule leaves as it is, whatever its length, up to the first that it shows
// as "?", or to the end.
TEST(utf8_test, TheRunShownAsItIsEndsAtTheFirstCharacterTheRuleChanges) {
  const struct {
    const char* label;
    std::string text;
    std::size_t shown;
  } kCases[] = {
      {"nothing", "", 0},
      {"ASCII", "Hero", 4},
      {"one character of each length",
       "a\xc3\xa9\xe5\x8b\x87\xf0\x9f\x98\x80"
       "e\xcc\x81",
       13},
      {"a line end", "ab\ncd", 2},
      {"a NUL byte", std::string("a\0b", 3), 1},
      {"escape after an accent", "\xc3\xa9\x1b[2J", 2},
      {"DEL after CJK", "\xe5\x8b\x87\x7f", 3},
      {"C1 CSI after an emoji", "\xf0\x9f\x98\x80\xc2\x9b", 4},
      {"the first C1", "\xc2\x80", 0},
      {"the last C1", "\xc2\x9f", 0},
      {"no-break space, the first after C1", "\xc2\xa0!", 3},
      {"a right-to-left override", "ab\xe2\x80\xae", 2},
      {"the Arabic letter mark", "\xd8\x9c", 0},
      {"a joiner stays", "\xe2\x80\x8d", 3},
      {"a cut character at the end", "ab\xe5\x8b", 2},
      {"a stray continuation byte", "a\x80", 1},
      {"an overlong slash", "a\xc0\xaf", 1},
      {"a surrogate", "\xed\xa0\x80", 0},
      {"past U+10FFFF", "\xf4\x90\x80\x80", 0},
      {"the last code point", "\xf4\x8f\xbf\xbf", 4},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(shownAsTheyAre(c.text), c.shown);
    // The run is what printable keeps, byte for byte.
    const std::string_view run = std::string_view(c.text).substr(0, c.shown);
    EXPECT_EQ(printable(run), run);
  }
}

// A hex digit in either case, and none of the bytes beside the three runs
// of digits: what a kept line's \xXX and a share link's %XX are read with.
TEST(utf8_test, AHexDigitIsReadInEitherCaseAndNoByteBesideTheDigitsIsOne) {
  const struct {
    char digit;
    int value;
  } kCases[] = {
      {'0', 0},  {'9', 9},  {'a', 10}, {'f', 15},  {'A', 10},    {'F', 15},    {'7', 7},
      {'c', 12}, {'D', 13}, {'/', -1}, {':', -1},  {'`', -1},    {'g', -1},    {'@', -1},
      {'G', -1}, {'x', -1}, {' ', -1}, {'\0', -1}, {'\x80', -1}, {'\xff', -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(1, c.digit));
    EXPECT_EQ(hexDigitValue(c.digit), c.value);
  }
  // Of all 256 bytes, the ten digits and the six letters in each case.
  int digits = 0;
  for (int byte = 0; byte < 256; ++byte) {
    digits += hexDigitValue(static_cast<char>(byte)) >= 0 ? 1 : 0;
  }
  EXPECT_EQ(digits, 22);
}
