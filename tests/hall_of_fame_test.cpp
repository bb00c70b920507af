#include "results/hall_of_fame.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fixed_clock.h"
#include "game/c_random.h"
#include "game/seeded_random.h"
#include "game/stages.h"
#include "memory_file.h"
#include "recording_console.h"
#include "results/replay_console.h"
#include "results/result_line.h"
#include "text/utf8.h"

namespace {

// What the game told a console, each with where its transcript stood then.
std::string notesOf(const recording_console& con) {
  std::string notes;
  for (const recording_console::note& note : con.notes()) {
    notes += note.what + " at " + std::to_string(note.at) + "\n";
  }
  return notes;
}

int plainColumns(std::string_view text) {
  return columnsOf(text, [](char32_t) { return 1; });
}

game_record playSeeded(std::uint32_t seed, console& con) {
  seeded_random chance(seed);
  return playGame(con, chance);
}

}  // namespace

class hall_of_fame_test : public testing::Test {
 protected:
  memory_file file;
  fixed_clock clock;
  hall_of_fame hall{file, clock, "1.0.0"};
  std::ostringstream out;
  std::ostringstream errors;

  game_record playAndKeep(const std::string& typed, std::optional<std::uint32_t> seed) {
    recording_console con(typed);
    game_record record = playSeeded(seed.value_or(0), con);
    EXPECT_EQ(hall.keep(record, seed), std::nullopt);
    return record;
  }
};

TEST_F(hall_of_fame_test, AKeptGameIsItsLineWithTheClocksTime) {
  playAndKeep("Hero\n1\n0\ny\n", 42);
  playAndKeep("Hero\n1\n0\ny\n", std::nullopt);
  EXPECT_EQ(file.bytes,
            "version=1.0.0\tend=2026-12-18T22:48:05Z\tname=Hero\tresult=quit\tstage=1\tlevel=1\t"
            "turns=0\thp=150\tmp=75\tseed=42\tanswers=Hero 1 0 y\n"
            "version=1.0.0\tend=2026-12-18T22:48:05Z\tname=Hero\tresult=quit\tstage=1\tlevel=1\t"
            "turns=0\thp=150\tmp=75\n");
  file.full = true;
  recording_console con("Hero 1 0 y");
  EXPECT_EQ(hall.keep(playSeeded(1, con), 1), "no room");
}

TEST_F(hall_of_fame_test, TheTableSkipsWhatItCannotReadAndSaysHowMuch) {
  playAndKeep("Hero\n1\n0\ny\n", 42);
  file.bytes += "garbage\n\n" + std::string(20000, 'x') + "\n\x01\x02\n";
  playAndKeep("Zed\n1\n0\ny\n", 43);
  EXPECT_EQ(hall.show(false, out, errors, plainColumns), 0);
  EXPECT_EQ(out.str(),
            "Rank  Name        Result   Stage   Turns  Ended (UTC)  Game  Replay\n"
            "   1  Hero        quit         1       0  2026-12-18      1  42\n"
            "   2  Zed         quit         1       0  2026-12-18      6  43\n");
  EXPECT_EQ(errors.str(), "arena: skipped 3 lines that cannot be read in memory\n");
}

// A line cut short by a full disk ends without its line end: it is no game,
// however whole its fields look, in the table, in the table of all games, and
// for a replay; the game before it stands.
TEST_F(hall_of_fame_test, ALastLineWithoutItsLineEndIsNoGame) {
  playAndKeep("Hero\n1\n0\ny\n", 42);
  const std::string cut =
      "version=1.0.0\tend=2026-12-18T22:48:05Z\tname=Cut\tresult=victory\tstage=5\tlevel=9\t"
      "turns=40\thp=250\tmp=1\tseed=7\tanswers=Cut 1 1";
  file.bytes += cut;
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all);
    out.str("");
    errors.str("");
    EXPECT_EQ(hall.show(all, out, errors, plainColumns), 0);
    EXPECT_EQ(out.str(),
              "Rank  Name        Result   Stage   Turns  Ended (UTC)  Game  Replay\n"
              "   1  Hero        quit         1       0  2026-12-18      1  42\n");
    EXPECT_EQ(errors.str(), "arena: skipped 1 line that cannot be read in memory\n");
  }
  errors.str("");
  EXPECT_FALSE(hall.replayOf(2, errors).has_value());
  EXPECT_EQ(errors.str(),
            "arena: skipped 1 line that cannot be read in memory\n"
            "arena: memory has no game 2\n");
  // Its line end, come at last, makes it a game.
  file.bytes += "\n";
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all);
    out.str("");
    errors.str("");
    EXPECT_EQ(hall.show(all, out, errors, plainColumns), 0);
    // The newest is the best: both tables are the same.
    EXPECT_EQ(out.str(),
              "Rank  Name        Result   Stage   Turns  Ended (UTC)  Game  Replay\n"
              "   1  Cut         victory      5      40  2026-12-18      2  7\n"
              "   2  Hero        quit         1       0  2026-12-18      1  42\n");
    EXPECT_EQ(errors.str(), "");
  }
  EXPECT_TRUE(hall.replayOf(2, errors).has_value());
}

// Games of every kind, many alike, with lines between them that are no
// game: as many as several parts of the second reading of the table of all
// games, which must be the table that the games give at once, as must the
// table of the best ones, held ten at most.
TEST_F(hall_of_fame_test, TheTablesOfManyGamesAreThoseOfTheGamesAtOnce) {
  const int kinds[] = {0, 1, 1023, 1024, 1025, 2049, 3100};
  for (const int count : kinds) {
    SCOPED_TRACE(count);
    file.bytes.clear();
    std::vector<numbered_game> games;
    std::size_t number = 0;
    std::size_t skipped = 0;
    for (int i = 0; i < count; ++i) {
      game_record game;
      game.heroCreated = true;
      game.name = "G" + std::to_string(i % 97);
      game.result = static_cast<game_result>(i % 4);
      game.stage = 1 + (i * 7) % 5;
      game.level = i % 13;
      game.turns = (i * 31) % 50;  // Many games alike but for their number.
      game.hp = (i % 3 == 0) ? -(i % 5) : i % 40;
      game.answers = game.name + " 1 0 y";
      // Every kind of replay, which both tables mark alike: a seed, clock
      // readings of this C library's rand or of another's, a replay cut,
      // and none.
      game_chance chance;
      switch (i % 5) {
        case 0: chance.seed = static_cast<std::uint32_t>(i); break;
        case 1: chance.generator = c_random::generator(); break;
        case 2: chance.generator = "other libc 1.0"; break;
        case 3:
          chance.generator = c_random::generator();
          game.answersComplete = false;
          break;
        default: break;
      }
      if (!chance.generator.empty()) {
        chance.clock = {1766140800U + static_cast<std::uint32_t>(i), 1766140801U};
      }
      const std::string line = resultLine(game, chance, "1.0.0", "2026-12-18T22:48:05Z");
      file.bytes += line;
      ++number;
      std::optional<kept_game> kept =
          readResultLine(std::string_view(line).substr(0, line.size() - 1));
      ASSERT_TRUE(kept.has_value());
      games.push_back({number, *kept});
      if (i % 300 == 5) {
        file.bytes += "no game\n\n" + std::string(kLineLimit, 'x') + "\n";
        number += 3;
        skipped += 2;
      }
    }
    for (const bool all : {false, true}) {
      out.str("");
      errors.str("");
      EXPECT_EQ(hall.show(all, out, errors, plainColumns), 0);
      if (games.empty()) {
        EXPECT_EQ(out.str(), "No game is kept in memory yet.\n");
      } else {
        EXPECT_EQ(out.str(), all ? allGamesTable(games, plainColumns)
                                 : topGamesTable(games, 10, plainColumns));
      }
      EXPECT_EQ(errors.str(), skipped == 0 ? ""
                                           : "arena: skipped " + std::to_string(skipped) +
                                                 " lines that cannot be read in memory\n");
    }
  }
}

// A game kept while the table of all games is made is in neither of its
// readings: the table is of the games that the first one ranked.
TEST(hall_of_fame_growing_test, AGameKeptBetweenTheReadingsIsNotShown) {
  class growing_file : public memory_file {
   public:
    read_status read(const std::function<void(std::string_view)>& take, std::string& why) override {
      const read_status status = memory_file::read(take, why);
      bytes += grows;
      return status;
    }
    std::string grows;
  };
  growing_file file;
  const fixed_clock clock;
  hall_of_fame hall(file, clock, "1.0.0");
  const std::string line =
      "version=1.0.0\tend=2026-12-18T22:48:05Z\tname=A\tresult=quit\tstage=1\tlevel=1\t"
      "turns=0\thp=150\tmp=75\n";
  file.bytes = line + "cut";
  file.grows = " short\n" + line;
  std::ostringstream out;
  std::ostringstream errors;
  EXPECT_EQ(hall.show(true, out, errors, plainColumns), 0);
  EXPECT_EQ(out.str(),
            "Rank  Name        Result   Stage   Turns  Ended (UTC)  Game  Replay\n"
            "   1  A           quit         1       0  2026-12-18      1  old line\n");
  EXPECT_EQ(errors.str(), "arena: skipped 1 line that cannot be read in memory\n");
}

TEST_F(hall_of_fame_test, AnEmptyOrMissingFileHasNoGameAndAnUnreadableOneFails) {
  EXPECT_EQ(hall.show(true, out, errors, plainColumns), 0);
  EXPECT_EQ(out.str(), "No game is kept in memory yet.\n");
  EXPECT_EQ(errors.str(), "");
  file.broken = true;
  out.str("");
  EXPECT_EQ(hall.show(false, out, errors, plainColumns), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(errors.str(), "arena: cannot read memory: broken\n");
  EXPECT_FALSE(hall.replayOf(1, errors).has_value());
}

TEST_F(hall_of_fame_test, AReplayNeedsASeededGameOfThatNumber) {
  playAndKeep("Hero\n1\n0\ny\n", std::nullopt);
  playAndKeep("Hero\n1\n0\ny\n", 9);
  file.bytes +=
      "version=0.9\\x1b[2J\tend=2026-12-18T22:48:05Z\tname=Old\tresult=quit\tstage=1\t"
      "level=1\tturns=0\thp=150\tmp=75\tseed=3\tanswers=Old 1 0 y\tnew=field\n";
  EXPECT_FALSE(hall.replayOf(1, errors).has_value());
  EXPECT_EQ(errors.str(),
            "arena: game 1 has no replay: an older arena kept it without one (it "
            "was not seeded, or its answers were too long to keep)\n");
  errors.str("");
  const std::optional<kept_game> second = hall.replayOf(2, errors);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->seed, 9U);
  EXPECT_EQ(second->answers, "Hero 1 0 y");
  EXPECT_EQ(errors.str(), "");
  const std::optional<kept_game> old = hall.replayOf(3, errors);
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(errors.str(),
            "arena: game 3 was kept by arena 0.9?[2J, and this is arena 1.0.0: its "
            "replay may differ\n");
  errors.str("");
  EXPECT_FALSE(hall.replayOf(4, errors).has_value());
  EXPECT_EQ(errors.str(), "arena: memory has no game 4\n");
}

// A version read from a file reaches the player's terminal in the notice:
// every control character, C1 too, and every byte that is no UTF-8 is
// shown as "?", one for each, and printable text as it is.
TEST_F(hall_of_fame_test, AnotherVersionIsNoticedWithoutItsControls) {
  const struct {
    std::string escaped;  // As the line holds it.
    std::string shown;
  } kCases[] = {
      {"0.9\\x1b[2J", "0.9?[2J"},
      {"0.9\\x7f", "0.9?"},
      {"0.9\\xc2\\x9b2J", "0.9?2J"},  // CSI, U+009B, in UTF-8.
      {"0.9\\x9b2J", "0.9?2J"},       // A stray byte that some terminals take for CSI.
      {"0.9\\xc2", "0.9?"},           // A character cut short.
      {"0.9-\xc3\xa9t\xc3\xa9", "0.9-\xc3\xa9t\xc3\xa9"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.escaped);
    file.bytes = "version=" + c.escaped +
                 "\tend=2026-12-18T22:48:05Z\tname=Old\tresult=quit\tstage=1\tlevel=1\t"
                 "turns=0\thp=150\tmp=75\tseed=3\tanswers=Old 1 0 y\n";
    errors.str("");
    ASSERT_TRUE(hall.replayOf(1, errors).has_value());
    EXPECT_EQ(errors.str(), "arena: game 1 was kept by arena " + c.shown +
                                ", and this is arena 1.0.0: its replay may differ\n");
  }
}

// The words that a game read, given again one a line, play the same game:
// whatever the blanks, numbers run into words, quit answers of a word, and
// words longer than any name.
TEST(replay_test, AGamesAnswersPlayItAgainByteForByte) {
  std::string endless = "Hero 1";
  for (int i = 0; i < 300; ++i) {
    endless += " 1 2 3 4";
  }
  const std::string kTyped[] = {
      "Hero\n1\n0\ny\n",
      "  Hero\t\t2   1\n\n\n5 12abc -x +7 99999999999 1\n0 no 0 yes\n",
      std::string(400, 'L') + " 1 1 1 0 N 0 Y",
      "Hero 1 1 1",  // The end of input in a battle.
      "Hero 3 x",    // No hero.
      endless,
  };
  for (const std::string& typed : kTyped) {
    SCOPED_TRACE(typed.substr(0, 40));
    for (const std::uint32_t seed : {0U, 42U, 70U}) {
      recording_console original(typed);
      const game_record record = playSeeded(seed, original);
      recording_console screen;
      replay_console again(screen, record.answers);
      const game_record replayed = playSeeded(seed, again);
      EXPECT_EQ(screen.transcript(), original.transcript());
      // What the game tells its console comes through the replay too.
      EXPECT_EQ(notesOf(screen), notesOf(original));
      EXPECT_EQ(replayed.answers, record.answers);
      EXPECT_EQ(replayed.result, record.result);
    }
  }
}
