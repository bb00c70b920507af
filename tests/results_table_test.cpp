#include "results/results_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/c_random.h"
#include "text/utf8.h"

namespace {

// CJK ideographs take 2 columns, combining marks none, as on a terminal.
int testColumns(std::string_view text) {
  return columnsOf(text, [](char32_t code) {
    if (code >= 0x4e00 && code <= 0x9fff) {
      return 2;
    }
    return code >= 0x300 && code <= 0x36f ? 0 : 1;
  });
}

numbered_game aGame(std::size_t number, game_result result, int stage, int turns, int hp) {
  numbered_game entry;
  entry.number = number;
  entry.game.version = "1.0.0";
  entry.game.end = "2026-12-18T22:48:05Z";
  entry.game.name = std::string(1, 'G') + std::to_string(number);
  entry.game.result = result;
  entry.game.stage = stage;
  entry.game.level = 3;
  entry.game.turns = turns;
  entry.game.hp = hp;
  return entry;
}

std::vector<std::string> linesOf(const std::string& table) {
  std::vector<std::string> lines;
  std::istringstream in(table);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

TEST(results_table_test, VictoriesFirstThenStagesClearedFewerTurnsAndMoreHp) {
  const std::vector<numbered_game> games = {
      aGame(1, game_result::quit, 3, 10, 100),    // 2 stages cleared.
      aGame(2, game_result::defeat, 4, 50, -3),   // 3 cleared.
      aGame(3, game_result::victory, 5, 90, 10),  //
      aGame(4, game_result::eof, 5, 80, 200),     // 4 cleared: no victory.
      aGame(5, game_result::victory, 5, 70, 10),  // Fewer turns.
      aGame(6, game_result::defeat, 4, 50, 20),   // As 2, more HP.
      aGame(7, game_result::defeat, 4, 50, 20),   // As 6: the earlier first.
  };
  const std::vector<std::string> table = linesOf(topGamesTable(games, 10, testColumns));
  ASSERT_EQ(table.size(), 8U);
  EXPECT_EQ(table[0], "Rank  Name        Result   Stage   Turns  Ended (UTC)  Game  Replay");
  EXPECT_EQ(table[1], "   1  G5          victory      5      70  2026-12-18      5  old line");
  std::string order;
  for (std::size_t row = 1; row < table.size(); ++row) {
    order += table[row].substr(6, 2) + " ";
  }
  EXPECT_EQ(order, "G5 G3 G4 G6 G7 G2 G1 ");
  EXPECT_EQ(linesOf(topGamesTable(games, 3, testColumns)).size(), 4U) << "the top 3 alone";
}

TEST(results_table_test, AllGamesNewestFirstWithTheirRanks) {
  const std::vector<numbered_game> games = {aGame(2, game_result::quit, 1, 3, 1),
                                            aGame(9, game_result::defeat, 3, 3, 1),
                                            aGame(4, game_result::victory, 5, 3, 1)};
  const std::vector<std::string> table = linesOf(allGamesTable(games, testColumns));
  ASSERT_EQ(table.size(), 4U);
  EXPECT_TRUE(table[1].starts_with("   2  G9")) << table[1];
  EXPECT_TRUE(table[1].ends_with("     9  old line")) << table[1];
  EXPECT_TRUE(table[2].starts_with("   1  G4")) << table[2];
  EXPECT_TRUE(table[3].starts_with("   3  G2")) << table[3];
}

TEST(results_table_test, ANameIsShownSafelyInTenColumns) {
  const struct {
    std::string name;
    std::string shown;
  } kCases[] = {
      {"Hero", "Hero      "},
      {"Abcdefghij", "Abcdefghij"},
      {"Abcdefghijk", "Abcdefghij"},
      {"\x1b]0;PWNED\a", "?]0;PWNED?"},
      {"\x1b[2J\x1b[H", "?[2J?[H   "},
      {"a\xc2\x9b"
       "b\x7f\xff",
       "a?b??     "},
      {"\x9b"
       "2Jx",
       "?2Jx      "},  // A stray byte that some terminals take for CSI.
      {"\xe5\x8b\x87\xe8\x80\x85\xe5\x8b\x87\xe8\x80\x85\xe5\x8b\x87\xe8\x80\x85",  // 6 wide.
       "\xe5\x8b\x87\xe8\x80\x85\xe5\x8b\x87\xe8\x80\x85\xe5\x8b\x87"},
      {"abcdefghi\xe5\x8b\x87", "abcdefghi "},  // The wide one does not fit.
      {"e\xcc\x81", "e\xcc\x81         "},      // A combining mark takes no column.
      // Raw OSC and ST, and the controls that reorder a line.
      {"\x9d"
       "0;t\x9c",
       "?0;t?     "},
      {"\xe2\x80\xae"
       "abc",
       "?abc      "},
      {"a\xe2\x81\xa6"
       "b\xe2\x81\xa9\xd8\x9c\xe2\x80\x8e",
       "a?b???    "},
      {"\xe5\x8b", "??        "},  // A cut character.
      {"", "          "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.shown);
    const std::string shown = tableName(c.name, 10, testColumns);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(testColumns(shown), 10);
  }
}

TEST(results_table_test, EveryLineFitsEightyColumns) {
  numbered_game widest = aGame(4294967295U, game_result::victory, 5, 999999, 1);
  widest.game.level = 99999;
  widest.game.name = std::string(200, '\x01') + "\xe5\x8b\x87";
  std::vector<numbered_game> games(12, widest);
  for (std::size_t i = 0; i < games.size(); ++i) {
    games[i].number = 4294967295U - i;
    if (i % 2 == 0) {
      games[i].game.seed = 4294967295U;  // The widest replay: a seed of ten digits.
    }
  }
  for (const std::string& table :
       {topGamesTable(games, 10, testColumns), allGamesTable(games, testColumns)}) {
    for (const std::string& line : linesOf(table)) {
      EXPECT_LE(testColumns(line), 80) << line;
      EXPECT_EQ(line.find('\x01'), std::string::npos);
    }
  }
}

// The last column tells each game's replay: a seeded game's seed, "clock"
// for an unseeded one that this arena's C library draws, and why one
// cannot replay here.
TEST(results_table_test, TheReplayColumnShowsTheSeedOrWhyThereIsNoReplay) {
  const struct {
    const char* game;
    std::optional<std::uint32_t> seed;
    std::optional<std::string> generator;
    bool cut;
    std::string mark;
  } kCases[] = {
      {"seeded", 42U, std::nullopt, false, "42"},
      {"seed 0", 0U, std::nullopt, false, "0"},
      {"the largest seed", 4294967295U, std::nullopt, false, "4294967295"},
      {"unseeded, drawn here", std::nullopt, std::string(c_random::generator()), false, "clock"},
      {"unseeded, another C library", std::nullopt, "other libc 1.0", false, "elsewhere"},
      {"unseeded, this library's name with more", std::nullopt,
       std::string(c_random::generator()) + "x", false, "elsewhere"},
      {"answers too long", std::nullopt, std::nullopt, true, "too long"},
      {"an old line", std::nullopt, std::nullopt, false, "old line"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.game);
    numbered_game entry = aGame(3, game_result::quit, 1, 0, 150);
    entry.game.seed = c.seed;
    if (c.generator) {
      entry.game.clock.emplace();
      entry.game.generator = c.generator;
    }
    entry.game.replayCut = c.cut;
    EXPECT_EQ(replayMark(entry.game), c.mark);
    EXPECT_EQ(linesOf(topGamesTable({entry}, 10, testColumns))[1],
              "   1  G3          quit         1       0  2026-12-18      3  " + c.mark);
  }
}

// The rank key, one number for the table of every game, orders as the
// rules do at the ends of each field's range too: each game here ranks
// before the next, and a game alike but later after it.
TEST(results_table_test, TheRankKeyOrdersAsTheRulesAtEveryEnd) {
  constexpr int kMost = 2147483647;
  const numbered_game kInOrder[] = {
      aGame(1, game_result::victory, 5, 0, kMost),
      aGame(2, game_result::victory, 5, 0, 0),
      aGame(3, game_result::victory, 5, 0, -kMost - 1),
      aGame(4, game_result::victory, 5, 999999, kMost),
      aGame(5, game_result::defeat, 5, 0, kMost),
      aGame(6, game_result::quit, 5, 999999, -kMost - 1),
      aGame(7, game_result::eof, 4, 0, kMost),
      aGame(8, game_result::defeat, 2, 0, kMost),
      aGame(9, game_result::defeat, 1, 0, kMost),
      aGame(10, game_result::eof, 0, 999999, -kMost - 1),
  };
  for (std::size_t i = 0; i + 1 < std::size(kInOrder); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(rankKey(kInOrder[i].game), rankKey(kInOrder[i + 1].game));
    EXPECT_TRUE(ranksBefore(kInOrder[i], kInOrder[i + 1]));
    EXPECT_FALSE(ranksBefore(kInOrder[i + 1], kInOrder[i]));
    numbered_game later = kInOrder[i];
    later.number = 100;
    EXPECT_EQ(rankKey(later.game), rankKey(kInOrder[i].game));
    EXPECT_TRUE(ranksBefore(kInOrder[i], later));
  }
  // Stage 1 and stage 0 both clear no stage: the earlier game goes first.
  EXPECT_EQ(rankKey(aGame(1, game_result::defeat, 1, 5, 5).game),
            rankKey(aGame(2, game_result::defeat, 0, 5, 5).game));
}
