/*
 * Checks the conversions between the game's UTF-8 and the UTF-16 of a Windows console, in both
 * directions, and the conversion of a command line to UTF-8. The encoder and the decoder each keep
 * an unfinished character between calls, so their tests feed one object piece by piece and then
 * call finish for what is still held. Bad input differs by direction: the encoder gives one "?"
 * for each bad byte, the decoder U+FFFD for each lone surrogate.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/windows/utf16_decoder.h"
#include "terminal/windows/utf16_encoder.h"
#include "terminal/windows/utf8_arguments.h"

namespace {

// Latin, CJK, Greek and an emoji beyond the first plane: one, two, three and
// four bytes of UTF-8, one and two units of UTF-16.
const std::string kName =
    "Zo\xc3\xab\xe6\x9d\x8e\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1\xf0\x9f\x98\x80";
// Written unit by unit so that the emoji is two elements whatever the size of wchar_t: U+1F600
// less 0x10000 is 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00.
const std::wstring kNameUnits = {L'Z',   L'o',   0x00EB, 0x674E, 0x03A9, 0x03BC,
                                 0x03AD, 0x03B3, 0x03B1, 0xD83D, 0xDE00};

}  // namespace

// A write gives only what is complete: "Zo\xc3" gives "Zo" and holds 0xC3, and the 0xAB that opens
// the next write makes it 0x00EB. If "A" follows instead, the held byte comes out as "?" ahead of
// it.
TEST(utf16_test, TheGamesOutputIsWrittenInPiecesThatTheConsoleTakes) {
  const struct {
    const char* kind;
    std::vector<std::string> writes;
    std::vector<std::wstring> units;  // What each write gives the console.
    std::wstring finished;            // What the end gives for what is still held.
  } kCases[] = {
      {"ASCII", {"Hero\n"}, {L"Hero\n"}, L""},
      {"a whole name", {kName}, {kNameUnits}, L""},
      {"two bytes cut", {"Zo\xc3", "\xab!"}, {L"Zo", {0x00EB, L'!'}}, L""},
      {"three bytes cut after one", {"\xe6", "\x9d\x8e"}, {L"", {0x674E}}, L""},
      {"three bytes cut after two", {"\xe6\x9d", "\x8e"}, {L"", {0x674E}}, L""},
      {"four bytes in three writes",
       {"\xf0", "\x9f\x98", "\x80"},
       {L"", L"", {0xD83D, 0xDE00}},
       L""},
      {"a cut character that the next write breaks", {"\xc3", "A"}, {L"", L"?A"}, L""},
      {"a cut character that never ends", {"a\xe6\x9d"}, {L"a"}, L"??"},
      {"a stray continuation", {"\x80x"}, {L"?x"}, L""},
      {"no UTF-8 byte", {"\xff"}, {L"?"}, L""},
      {"overlong", {"\xc0\xaf"}, {L"??"}, L""},
      {"a surrogate in UTF-8", {"\xed\xa0\x80"}, {L"???"}, L""},
      {"past the last code point", {"\xf4\x90\x80\x80"}, {L"????"}, L""},
      {"the last code point", {"\xf4\x8f\xbf\xbf"}, {{0xDBFF, 0xDFFF}}, L""},
      {"nothing", {""}, {L""}, L""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    // A new encoder for each case, since held bytes would otherwise leak into the next one.
    utf16_encoder encoder;
    // Stops here on a mistyped case, before units[i] could be read past its end.
    ASSERT_EQ(c.writes.size(), c.units.size());
    for (std::size_t i = 0; i < c.writes.size(); ++i) {
      EXPECT_EQ(encoder.encode(c.writes[i]), c.units[i]) << "write " << i;
    }
    EXPECT_EQ(encoder.finish(), c.finished);
    EXPECT_EQ(encoder.finish(), L"") << "a finish holds nothing after it";
  }
}

// Only a high surrogate is held, as a low one can't begin a pair and is replaced at once. In
// 0xD83D 0xD83D 0xDE00 the second unit breaks the first, which becomes U+FFFD, and then pairs with
// the third.
TEST(utf16_test, WhatThePlayerTypesIsReadInPiecesAsTheGamesUtf8) {
  const struct {
    const char* kind;
    std::vector<std::wstring> reads;
    std::vector<std::string> texts;  // What each read gives the game.
    std::string finished;
  } kCases[] = {
      {"ASCII", {L"Hero\r\n"}, {"Hero\r\n"}, ""},
      {"a whole name", {kNameUnits}, {kName}, ""},
      {"a pair cut",
       {{L'a', 0xD83D}, {0xDE00, L'b'}},
       {"a",
        "\xf0\x9f\x98\x80"
        "b"},
       ""},
      {"a high surrogate that the next read breaks",
       {{0xD83D}, {L'x'}},
       {"",
        "\xef\xbf\xbd"
        "x"},
       ""},
      {"two high surrogates, then a low one",
       {{0xD83D, 0xD83D, 0xDE00}},
       {"\xef\xbf\xbd\xf0\x9f\x98\x80"},
       ""},
      {"a low surrogate alone",
       {{0xDE00, L'y'}},
       {"\xef\xbf\xbd"
        "y"},
       ""},
      {"a high surrogate that never ends", {{L'a', 0xD83D}}, {"a"}, "\xef\xbf\xbd"},
      {"the edges of each length",
       {{0x007F, 0x0080, 0x07FF, 0x0800, 0xFFFF}},
       {"\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf"},
       ""},
      {"the last code point", {{0xDBFF, 0xDFFF}}, {"\xf4\x8f\xbf\xbf"}, ""},
      {"nothing", {L""}, {""}, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    utf16_decoder decoder;
    ASSERT_EQ(c.reads.size(), c.texts.size());
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
      EXPECT_EQ(decoder.decode(c.reads[i]), c.texts[i]) << "read " << i;
    }
    // For a read of "a" and 0xD83D, decode has given "a" alone, and the replacement appears only
    // here.
    EXPECT_EQ(decoder.finish(), c.finished);
    EXPECT_EQ(decoder.finish(), "") << "a finish holds nothing after it";
  }
}

// Wherever the two pieces part, even inside a character, they come out as
// the whole does, both ways.
TEST(utf16_test, AnyCutGivesWhatTheWholeGives) {
  // Both ends are included, so either piece may be empty. A cut at 3 parts the two bytes of
  // 0x00EB.
  for (std::size_t cut = 0; cut <= kName.size(); ++cut) {
    SCOPED_TRACE("UTF-8 cut at " + std::to_string(cut));
    utf16_encoder encoder;
    std::wstring units = encoder.encode(kName.substr(0, cut));
    units += encoder.encode(kName.substr(cut));
    // Adds nothing when the cut was mended; a byte left behind would show as an extra "?".
    units += encoder.finish();
    EXPECT_EQ(units, kNameUnits);
  }
  // Of the 11 units, only a cut at 10 parts a surrogate pair.
  for (std::size_t cut = 0; cut <= kNameUnits.size(); ++cut) {
    SCOPED_TRACE("UTF-16 cut at " + std::to_string(cut));
    utf16_decoder decoder;
    std::string text = decoder.decode(kNameUnits.substr(0, cut));
    text += decoder.decode(kNameUnits.substr(cut));
    text += decoder.finish();
    EXPECT_EQ(text, kName);
  }
  EXPECT_EQ(utf16_encoder::whole("a\xe6\x9d"), L"a??");
  EXPECT_EQ(utf16_decoder::whole(std::wstring{L'a', 0xD83D}), "a\xef\xbf\xbd");
}

TEST(utf16_test, TheCommandLineIsReadInUtf8) {
  // A named string, because argv keeps only a pointer into it.
  const std::wstring path = {L'C',  L':', L'\\', 0x03A9, 0x03BC, 0x03AD, 0x03B3, 0x03B1, 0x674E,
                             L'\\', L'r', L'e',  L's',   L'u',   L'l',   L't',   L's'};
  const wchar_t* const argv[] = {L"arena.exe", L"--results-file", path.c_str(), nullptr};
  const utf8_arguments line(3, argv);
  ASSERT_EQ(line.count(), 3);
  EXPECT_STREQ(line.values()[0], "arena.exe");
  EXPECT_STREQ(line.values()[1], "--results-file");
  EXPECT_STREQ(line.values()[2],
               "C:\\\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1\xe6\x9d\x8e\\results");
  // The list ends in a null pointer that count leaves out, as main's argv does.
  EXPECT_EQ(line.values()[3], nullptr);

  // The count decides, not the contents: argv still holds three arguments, yet none is taken, and
  // the closing null is there to read.
  const utf8_arguments none(0, argv);
  EXPECT_EQ(none.count(), 0);
  EXPECT_EQ(none.values()[0], nullptr);
}
