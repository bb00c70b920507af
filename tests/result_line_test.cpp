/*
 * Checks the one-line text form of a finished game in both directions: a record goes through
 * resultLine to a tab-separated line, and readResultLine turns that line back into fields or
 * refuses it. The lower layers, value escaping and the compact clock text, are tested on their
 * own, and the whole line is then tested on top of them. Writer and reader must agree on the same
 * limits, so several tests write a line, strip its newline and read it back. Expected lines are
 * spelled out byte by byte, so a change in field order, spelling or escaping fails here.
 */
#include "results/result_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/c_random.h"

namespace {

// One ordinary defeat, which the tests copy and change a field or two at a time. The negative HP
// makes the sign part of every expected line. answersComplete is left at its default, and the
// tests that expect a replay rely on that default meaning complete.
game_record aGame() {
  game_record game;
  game.heroCreated = true;
  game.name = "Hero";
  game.result = game_result::defeat;
  game.stage = 2;
  game.level = 4;
  game.turns = 31;
  game.hp = -7;
  game.mp = 95;
  game.answers = "Hero 1 1 1";
  return game;
}

// Written into the line as given, so the expected texts don't depend on a real clock.
constexpr const char* kEnd = "2026-12-18T22:48:05Z";

}  // namespace

TEST(result_line_test, AGameIsOneLineOfFieldsInTheirOrder) {
  // With neither seed nor clock readings the line simply stops after mp: no answers are written,
  // although the record has some, and no replay=cut either.
  EXPECT_EQ(resultLine(aGame(), std::nullopt, "1.0.0", kEnd),
            "version=1.0.0\tend=2026-12-18T22:48:05Z\tname=Hero\tresult=defeat\tstage=2\t"
            "level=4\tturns=31\thp=-7\tmp=95\n");
  // A seed adds exactly two fields at the end, seed and answers, and leaves the rest of the line
  // unchanged.
  EXPECT_EQ(resultLine(aGame(), 42, "1.0.0", kEnd),
            "version=1.0.0\tend=2026-12-18T22:48:05Z\tname=Hero\tresult=defeat\tstage=2\t"
            "level=4\tturns=31\thp=-7\tmp=95\tseed=42\tanswers=Hero 1 1 1\n");
}

TEST(result_line_test, ValuesAreEscapedAndComeBackAsTheyWere) {
  const struct {
    std::string plain;
    std::string escaped;
  } kCases[] = {
      {"Hero", "Hero"},
      {"H\xc3\xa9ros\xe5\x8b\x87", "H\xc3\xa9ros\xe5\x8b\x87"},  // UTF-8 stays.
      {"a\\b", "a\\\\b"},
      {"a=b", "a\\x3db"},
      {"a\tb\nc", "a\\tb\\nc"},
      {"\x1b[31m", "\\x1b[31m"},
      {"\x7f", "\\x7f"},
      {"\xc2\x9b", "\\xc2\\x9b"},  // C1, though valid UTF-8.
      {"\xff\xc3", "\\xff\\xc3"},  // No UTF-8: a stray byte, a cut character.
      {std::string("a\0b", 3), "a\\x00b"},
      {"", ""},
  };
  // Both directions use the same table, so an escape that is written but can't be read back fails
  // on its own row.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.escaped);
    EXPECT_EQ(escapeValue(c.plain), c.escaped);
    EXPECT_EQ(unescapeValue(c.escaped), c.plain);
  }
  // In order: a backslash with nothing after it, an unknown escape letter, one hex digit where two
  // are needed, a digit that is not hex, and no digits.
  for (const char* bad : {"a\\", "\\q", "\\x4", "\\xg0", "\\x"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(unescapeValue(bad).has_value());
  }
  // The writer uses lower-case hex digits, but the reader takes both cases: 4A and 4a are the same
  // byte, J.
  EXPECT_EQ(unescapeValue("\\x4A\\x4a"), "JJ");
}

// A shared replay's answers that were cut or changed play as far as they go.
TEST(result_line_test, AValueUnescapesUpToItsFirstBadEscape) {
  // Decoding stops for good at the first bad escape. In a\qb\x41 the result is "a": the b and the
  // valid \x41 after the bad \q are not picked up again.
  const struct {
    const char* value;
    const char* plain;
    bool whole;
  } kCases[] = {
      {"Hero 1 1", "Hero 1 1", true},
      {"H\\x3d 1", "H= 1", true},
      {"H\\x3", "H", false},
      {"H 1\\", "H 1", false},
      {"a\\qb\\x41", "a", false},
      {"\\", "", false},
      {"", "", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    // Starts as the opposite of the expected answer, so a call that forgets to set the flag fails
    // on both the whole and the cut rows.
    bool whole = !c.whole;
    EXPECT_EQ(unescapedPrefix(c.value, whole), c.plain);
    EXPECT_EQ(whole, c.whole);
  }
}

TEST(result_line_test, ALineIsReadBackWithItsUnknownFields) {
  game_record game = aGame();
  // The name holds the very characters that give a line its structure, a tab, an equals sign and a
  // backslash, plus a control byte. Unescaped, the tab would end the field early.
  game.name = "N\tame=\\\x01";
  std::string line = resultLine(game, 7, "1.0.0", kEnd);
  // The writer ends its line with a newline, and the reader is given the line without it. Here it
  // must also go so that more fields can be appended.
  line.pop_back();
  // Two keys the reader does not know, one with an escaped value and one with an empty value. They
  // are kept in line order and unescaped like the known fields, so gl\x3dad comes back as gl=ad.
  const std::optional<kept_game> kept = readResultLine(line + "\tmood=gl\\x3dad\tz=");
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->version, "1.0.0");
  EXPECT_EQ(kept->end, kEnd);
  EXPECT_EQ(kept->name, game.name);
  EXPECT_EQ(kept->result, game_result::defeat);
  EXPECT_EQ(kept->stage, 2);
  EXPECT_EQ(kept->level, 4);
  EXPECT_EQ(kept->turns, 31);
  EXPECT_EQ(kept->hp, -7);
  EXPECT_EQ(kept->mp, 95);
  EXPECT_EQ(kept->seed, 7U);
  EXPECT_EQ(kept->answers, "Hero 1 1 1");
  ASSERT_EQ(kept->others.size(), 2U);
  EXPECT_EQ(kept->others[0].first, "mood");
  EXPECT_EQ(kept->others[0].second, "gl=ad");
  EXPECT_EQ(kept->others[1].second, "");
  // An unseeded game's line, and one with a Windows line end.
  std::string plain = resultLine(aGame(), std::nullopt, "0.9", kEnd);
  // The newline becomes the carriage return that is left when a Windows line is split at its
  // newline. It stands right after mp=95 and must not spoil that number.
  plain.back() = '\r';
  ASSERT_TRUE(readResultLine(plain).has_value());
  EXPECT_FALSE(readResultLine(plain)->seed.has_value());
}

TEST(result_line_test, ALineThatCannotBeReadIsRefusedWhole) {
  // The shortest kind of valid line, without a replay. Most rows below append to it or cut it:
  // "version=1" and its tab are 10 bytes, so substr(10) starts at end=, while substr(9) keeps the
  // tab and leaves the version empty.
  const std::string good =
      "version=1\tend=2026-12-18T22:48:05Z\tname=H\tresult=quit\tstage=1\tlevel=1\tturns=0\t"
      "hp=150\tmp=75";
  // Proves the base line is readable, so a refusal below comes from the change a row makes and not
  // from the base.
  ASSERT_TRUE(readResultLine(good).has_value());
  // The replay rows fix which fields belong together: seed with answers, or clock with rand and
  // words, never a mix or a part, and replay=cut only without either. Number rows sit one past a
  // limit, such as 4294967296 for a 32-bit seed. The binary row gives its length because it starts
  // with a zero byte.
  const struct {
    const char* why;
    std::string line;
  } kCases[] = {
      {"empty", ""},
      {"a field with no =", good + "\tjunk"},
      {"a field with no key", good + "\t=x"},
      {"an empty field", good + "\t"},
      {"a field twice", good + "\tstage=1"},
      {"a bad escape", good + "\tx=\\q"},
      {"no version", good.substr(10)},
      {"an empty version", "version=" + good.substr(9)},
      {"a result of no kind",
       "version=1\tend=2026-12-18T22:48:05Z\tname=H\tresult=won\tstage=1\t"
       "level=1\tturns=0\thp=150\tmp=75"},
      {"a stage past 5",
       "version=1\tend=2026-12-18T22:48:05Z\tname=H\tresult=quit\tstage=6\t"
       "level=1\tturns=0\thp=150\tmp=75"},
      {"turns past the most",
       "version=1\tend=2026-12-18T22:48:05Z\tname=H\tresult=quit\t"
       "stage=1\tlevel=1\tturns=1000000\thp=150\tmp=75"},
      {"a level past the most",
       "version=1\tend=2026-12-18T22:48:05Z\tname=H\tresult=quit\t"
       "stage=1\tlevel=100000\tturns=0\thp=150\tmp=75"},
      {"a negative turn count",
       "version=1\tend=2026-12-18T22:48:05Z\tname=H\tresult=quit\t"
       "stage=1\tlevel=1\tturns=-1\thp=150\tmp=75"},
      {"HP past 32 bits",
       "version=1\tend=2026-12-18T22:48:05Z\tname=H\tresult=quit\tstage=1\t"
       "level=1\tturns=0\thp=2147483648\tmp=75"},
      {"a number with a sign",
       "version=1\tend=2026-12-18T22:48:05Z\tname=H\tresult=quit\t"
       "stage=+1\tlevel=1\tturns=0\thp=150\tmp=75"},
      {"a time of another shape",
       "version=1\tend=2026-12-18 22:48:05\tname=H\tresult=quit\t"
       "stage=1\tlevel=1\tturns=0\thp=150\tmp=75"},
      {"a seed with no answers", good + "\tseed=1"},
      {"answers with no seed", good + "\tanswers=H 1"},
      {"a seed past 32 bits", good + "\tseed=4294967296\tanswers=H 1"},
      {"a clock with no rand", good + "\tclock=5\twords=H 1"},
      {"a clock with no words", good + "\tclock=5\trand=glibc 2.36"},
      {"words with no clock", good + "\trand=glibc 2.36\twords=H 1"},
      {"an empty rand", good + "\tclock=5\trand=\twords=H 1"},
      {"a clock that is none", good + "\tclock=5,\trand=glibc 2.36\twords=H 1"},
      {"a seed and a clock", good + "\tseed=1\tanswers=H 1\tclock=5\trand=glibc 2.36\twords=H 1"},
      {"a seed's answers with a clock", good + "\tclock=5\trand=glibc 2.36\tanswers=H 1"},
      {"a cut replay beside a replay", good + "\tseed=1\tanswers=H 1\treplay=cut"},
      {"a replay of no kind", good + "\treplay=lost"},
      {"binary", std::string("\x00\x01\xff\xfe", 4)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(readResultLine(c.line).has_value());
  }
}

// Every line that a game leaves can be read: the turns and the level are
// kept up to the most that a line holds and the table shows, and a game
// past them (no game goes so far) at those most.
TEST(result_line_test, AnyGamesLineReadsBack) {
  // The largest 32-bit int. The smallest is written as -kMost - 1 below, since 2147483648 doesn't
  // fit an int before it is negated.
  constexpr int kMost = 2147483647;
  // The writer clamps stage to 0..5, level to 0..99999 and turns to 0..999999, the same bounds
  // past which the reader refuses a line. A stage of 6 is thus written as 5; unclamped, the game's
  // whole line would be unreadable. HP is not clamped and keeps the full int range.
  const struct {
    const char* game;
    int stage;
    int level;
    int turns;
    int hp;
    int keptStage;
    int keptLevel;
    int keptTurns;
  } kCases[] = {
      {"at the most", 5, 99999, 999999, kMost, 5, 99999, 999999},
      {"one past", 6, 100000, 1000000, -kMost - 1, 5, 99999, 999999},
      {"far past", kMost, kMost, kMost, 0, 5, 99999, 999999},
      {"below none", -1, -1, -1, -1, 0, 0, 0},
      {"none", 0, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.game);
    game_record game = aGame();
    game.stage = c.stage;
    game.level = c.level;
    game.turns = c.turns;
    game.hp = c.hp;
    std::string line = resultLine(game, 5, "1.0.0", kEnd);
    line.pop_back();
    const std::optional<kept_game> kept = readResultLine(line);
    ASSERT_TRUE(kept.has_value()) << line;
    EXPECT_EQ(kept->stage, c.keptStage);
    EXPECT_EQ(kept->level, c.keptLevel);
    EXPECT_EQ(kept->turns, c.keptTurns);
    EXPECT_EQ(kept->hp, c.hp);
  }
}

// Wrong answers can repeat without end: past the line's limit the game is
// kept without its replay, and the line never passes the limit.
TEST(result_line_test, ALineNeverPassesItsLimit) {
  game_record game = aGame();
  // 3000 bytes grow to 12000 once escaped, so the limit has to be checked on the escaped text and
  // not on the length of the answers.
  game.answers = std::string(3000, '\x01');  // Four bytes each when escaped.
  const std::string line = resultLine(game, 5, "1.0.0", kEnd);
  EXPECT_LE(line.size(), kLineLimit);
  // The seed goes together with the answers, because the reader refuses a line that has one
  // without the other.
  EXPECT_EQ(line.find("seed="), std::string::npos);
  EXPECT_EQ(line.find("answers="), std::string::npos);

  // The 200 bytes spared are enough for the rest: the other fields, their tabs and the newline
  // take 116 here, and each 'a' stays one byte.
  game.answers = std::string(kLineLimit - 200, 'a');
  const std::string fits = resultLine(game, 5, "1.0.0", kEnd);
  EXPECT_NE(fits.find("answers="), std::string::npos);
  EXPECT_LE(fits.size(), kLineLimit);

  // The same answers fitted a moment ago, so only the flag makes the replay go: answers known to
  // be incomplete are not kept, whatever their length.
  game.answersComplete = false;
  EXPECT_EQ(resultLine(game, 5, "1.0.0", kEnd).find("seed="), std::string::npos);
}

// Clock readings are kept as steps from the one before, a step that repeats
// once with its count, and read back to the same readings; text that is
// none, or that holds more readings than a game keeps, is refused.
TEST(result_line_test, ClockReadingsAreKeptCompactlyAndReadBack) {
  // The first reading stands as it is and each later one as its difference from the one before.
  // Readings ending in 800, 801, 802, 802 give steps 1, 1, 0, written "1*2,0"; a step that occurs
  // once has no count. Steps can reach 4294967295 either way, so they need more than 32 bits.
  const struct {
    std::vector<std::uint32_t> readings;
    std::string text;
  } kCases[] = {
      {{}, ""},
      {{1766140800}, "1766140800"},
      {{1766140800, 1766140800, 1766140800}, "1766140800,0*2"},
      {{1766140800, 1766140801, 1766140802, 1766140802}, "1766140800,1*2,0"},
      {{0, 4294967295, 0}, "0,4294967295,-4294967295"},  // The clock may step back.
      {{7, 3}, "7,-4"},
      {std::vector<std::uint32_t>(c_random::kReadingsLimit, 9), "9,0*4095"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(clockText(c.readings), c.text);
    EXPECT_EQ(readClockText(c.text), c.readings);
  }
  // Besides malformed text, this covers sums that leave the 32-bit range ("0,-1" and
  // "4294967295,1") and counts past the limit: "1,0*4096" is one reading plus 4096 more, 4097
  // where 4096 are allowed.
  for (const char* bad : {",", "5,", ",5", "5*", "5*0", "*2", "+5", "5 ", "x", "4294967296", "-1",
                          "0,-1", "4294967295,1", "1*4097", "1,0*4096", "5**2", "5*2*2"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(readClockText(bad).has_value());
  }
}

// An unseeded game keeps its clock readings, its C library and its words,
// read back whole; one whose replay would not fit, or whose readings or
// answers were cut, says that its replay was cut, and reads back so.
TEST(result_line_test, AnUnseededGameKeepsItsClockAndItsCLibrary) {
  // No seed, three readings, the flag that the readings are complete, and the C library's name.
  // The readings step by 0 and then 1, hence clock=1766140800,0,1 below.
  const game_chance drawn{std::nullopt, {1766140800, 1766140800, 1766140801}, true, "glibc 2.36"};
  const std::string head =
      "version=1.0.0\tend=2026-12-18T22:48:05Z\tname=Hero\tresult=defeat\tstage=2\t"
      "level=4\tturns=31\thp=-7\tmp=95";
  std::string line = resultLine(aGame(), drawn, "1.0.0", kEnd);
  // The typed text is stored under words here and under answers for a seeded game, but both are
  // read back into the same answers member.
  EXPECT_EQ(line, head + "\tclock=1766140800,0,1\trand=glibc 2.36\twords=Hero 1 1 1\n");
  line.pop_back();
  const std::optional<kept_game> kept = readResultLine(line);
  ASSERT_TRUE(kept.has_value());
  EXPECT_FALSE(kept->seed.has_value());
  EXPECT_EQ(kept->clock, drawn.clock);
  EXPECT_EQ(kept->generator, "glibc 2.36");
  EXPECT_EQ(kept->answers, "Hero 1 1 1");
  EXPECT_FALSE(kept->replayCut);

  // Each row spoils the replay in one way: text too long for the line, or answers or readings
  // marked incomplete.
  const struct {
    const char* why;
    game_chance chance;
    std::size_t answers;
    bool answersComplete;
  } kCut[] = {
      {"a seed, answers past the line's end", game_chance{5U, {}, true, {}}, kLineLimit, true},
      {"a clock, answers past the line's end", drawn, kLineLimit, true},
      {"a clock, answers cut", drawn, 10, false},
      {"a clock, readings cut", game_chance{std::nullopt, {1}, false, "glibc 2.36"}, 10, true},
  };
  for (const auto& c : kCut) {
    SCOPED_TRACE(c.why);
    game_record game = aGame();
    game.answers = std::string(c.answers, 'a');
    game.answersComplete = c.answersComplete;
    std::string cut = resultLine(game, c.chance, "1.0.0", kEnd);
    // The replay is dropped as a whole, with no seed, clock or rand left behind, while the game's
    // own fields stay intact.
    EXPECT_EQ(cut, head + "\treplay=cut\n");
    cut.pop_back();
    ASSERT_TRUE(readResultLine(cut).has_value());
    EXPECT_TRUE(readResultLine(cut)->replayCut);
  }
  // A game one byte short of the line's end keeps its replay.
  game_record game = aGame();
  // Fills the line to the last byte: the limit, less one for the newline, less everything written
  // before the answers. The newline thus counts towards kLineLimit.
  game.answers.assign(
      kLineLimit - 1 - (head + "\tclock=1766140800,0,1\trand=glibc 2.36\twords=").size(), 'a');
  const std::string longest = resultLine(game, drawn, "1.0.0", kEnd);
  EXPECT_EQ(longest.size(), kLineLimit);
  EXPECT_NE(longest.find("\twords="), std::string::npos);
  // One byte more tips the line over the limit, which pins the boundary from both sides.
  game.answers += 'a';
  EXPECT_EQ(resultLine(game, drawn, "1.0.0", kEnd), head + "\treplay=cut\n");
}
