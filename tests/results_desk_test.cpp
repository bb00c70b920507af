#include "results/results_desk.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fixed_clock.h"
#include "game/c_random.h"
#include "memory_file.h"
#include "text/utf8.h"

namespace {

// The fixture's file, lent to the desk for as long as it holds it; each
// append and read is named to called first, when it is set.
class lent_file : public results_file {
 public:
  using call_note = std::function<void(const char* call)>;
  lent_file(results_file& file, const call_note& called) : file_(file), called_(called) {}
  const std::string& where() const override { return file_.where(); }
  std::optional<std::string> append(std::string_view line) override {
    note("append");
    return file_.append(line);
  }
  read_status read(const std::function<void(std::string_view)>& take, std::string& why) override {
    note("read");
    return file_.read(take, why);
  }

 private:
  void note(const char* call) const {
    if (called_) {
      called_(call);
    }
  }

  results_file& file_;
  const call_note& called_;
};

game_record aQuit(bool heroCreated = true) {
  game_record game;
  game.heroCreated = heroCreated;
  game.name = "Hero";
  game.result = game_result::quit;
  game.stage = 1;
  game.level = 1;
  game.hp = 150;
  game.mp = 75;
  game.answers = "Hero 1 0 y";
  return game;
}

int plainColumns(std::string_view text) {
  return columnsOf(text, [](char32_t) { return 1; });
}

constexpr const char* kQuitLine =
    "version=1.0.0\tend=2026-12-18T22:48:05Z\tname=Hero\tresult=quit\tstage=1\tlevel=1\t"
    "turns=0\thp=150\tmp=75";

}  // namespace

// A desk over the fixture's file, which counts how often it is opened and
// under which name, and the lines it tells, each as told.
class results_desk_test : public testing::Test {
 protected:
  results_desk deskFor(results_desk::choices chosen) {
    return {[this](const std::optional<std::string>& named,
                   std::string& why) -> std::unique_ptr<results_file> {
              opened.push_back(named.value_or("the player's own"));
              if (noPlace) {
                why = "HOME is not set";
                return nullptr;
              }
              return std::make_unique<lent_file>(file, called);
            },
            std::move(chosen), clock, "1.0.0",
            [this](const std::string& lines) { told.push_back(lines); }};
  }

  memory_file file;
  lent_file::call_note called;  // Told each call on the file, when set.
  fixed_clock clock;
  bool noPlace = false;
  std::vector<std::string> opened;
  std::vector<std::string> told;
};

// A player's game is kept, a piped one only when a results file is named,
// none with --no-results, and none that ended before its hero was made. A
// game that is not kept never opens the file, so no folder is made for it.
TEST_F(results_desk_test, AGameIsKeptByTheRule) {
  const struct {
    const char* game;
    bool byPlayer;
    std::optional<std::string> named;
    bool keepNothing;
    bool heroCreated;
    bool kept;
  } kCases[] = {
      {"a player's", true, std::nullopt, false, true, true},
      {"a piped one", false, std::nullopt, false, true, false},
      {"a piped one, a file named", false, "sent", false, true, true},
      {"a player's, a file named", true, "sent", false, true, true},
      {"a player's, no results", true, std::nullopt, true, true, false},
      {"a piped one, a file named, no results", false, "sent", true, true, false},
      {"a player's with no hero", true, std::nullopt, false, false, false},
      {"a piped one, a file named, no hero", false, "sent", false, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.game);
    file.bytes.clear();
    opened.clear();
    told.clear();
    const results_desk desk = deskFor({c.named, c.keepNothing});
    // What the console is told before its close, so that it holds the
    // ending signals for a keep that writes, and for no other.
    EXPECT_EQ(desk.keeps(aQuit(c.heroCreated), c.byPlayer), c.kept);
    desk.keep(aQuit(c.heroCreated), std::nullopt, c.byPlayer);
    EXPECT_EQ(file.bytes, c.kept ? std::string(kQuitLine) + "\n" : "");
    EXPECT_EQ(opened, c.kept ? std::vector<std::string>{c.named.value_or("the player's own")}
                             : std::vector<std::string>{});
    // Only a player is told where the game went; a piped game is told nothing.
    const std::string named = c.named ? " --results-file " + *c.named : "";
    std::string line = "Kept as game 1, ranked 1: arena --results";
    line += named;
    line += ", arena --replay 1";
    line += named;
    line += "\n";
    EXPECT_EQ(told,
              c.kept && c.byPlayer ? std::vector<std::string>{line} : std::vector<std::string>{});
  }
}

// The player's line names the game's number, its line in the file, and its
// rank among every game there, found in the one read after the write; a
// file named in it is quoted for the shell and shown by the name rule.
TEST_F(results_desk_test, APlayerIsToldTheKeptGamesNumberAndRank) {
  const auto changed = [](std::string_view from, std::string_view to) {
    std::string line = kQuitLine;
    return line.replace(line.find(from), from.size(), to);
  };
  const std::string better = changed("stage=1", "stage=3");
  const std::string worse = changed("hp=150", "hp=149");
  const struct {
    const char* file;
    std::string before;
    std::optional<std::string> named;
    std::string line;
  } kCases[] = {
      {"empty", "", std::nullopt, "Kept as game 1, ranked 1: arena --results, arena --replay 1\n"},
      {"a better game after a worse", worse + "\n" + better + "\n", std::nullopt,
       "Kept as game 3, ranked 2: arena --results, arena --replay 3\n"},
      // A game alike ranks by its number: the earlier first.
      {"the same game and junk", std::string(kQuitLine) + "\njunk\n", std::nullopt,
       "Kept as game 3, ranked 2: arena --results, arena --replay 3\n"},
      {"a named file", "", "my results",
       "Kept as game 1, ranked 1: arena --results --results-file 'my results', arena --replay 1 "
       "--results-file 'my results'\n"},
      {"a named file with a quote and an escape", "", "it's\x1b",
       "Kept as game 1, ranked 1: arena --results --results-file 'it'\\''s?', arena --replay 1 "
       "--results-file 'it'\\''s?'\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    file.bytes = c.before;
    told.clear();
    deskFor({c.named, false}).keep(aQuit(), std::nullopt, true);
    EXPECT_EQ(told, std::vector<std::string>{c.line});
  }
  // The page lists its kept games itself: its player is told nothing.
  file.bytes.clear();
  told.clear();
  deskFor({std::nullopt, false, false}).keep(aQuit(), std::nullopt, true);
  EXPECT_EQ(told, std::vector<std::string>{});
  EXPECT_EQ(file.bytes, std::string(kQuitLine) + "\n");
  // A file that cannot be read back after the write still tells that it was kept.
  file.bytes.clear();
  told.clear();
  file.afterAppend = [this] { file.broken = true; };
  deskFor({}).keep(aQuit(), std::nullopt, true);
  EXPECT_EQ(told, std::vector<std::string>{"Kept: arena --results\n"});
}

// Only the write runs inside the console's guard, which holds the game's
// end off: the read of the whole file that finds the game's number and
// rank comes after it, where an ending signal may cut it. Where nothing is
// written, no guard is taken at all; where the write fails, its line is
// told inside the guard, as before, and nothing is read.
TEST_F(results_desk_test, OnlyTheWriteIsGuardedTheReadOfWhereTheGameStandsComesAfter) {
  const struct {
    const char* game;
    bool byPlayer;
    bool full;
    int guards;
    std::vector<std::string> told;
  } kCases[] = {
      {"a player's",
       true,
       false,
       1,
       {"Kept as game 2, ranked 2: arena --results, arena --replay 2\n"}},
      {"a piped one", false, false, 0, {}},
      {"a player's, the disk full", true, true, 1, {"arena: the result was not kept: no room\n"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.game);
    bool held = false;
    int guards = 0;
    std::vector<std::string> calls;  // Each call on the file, and whether the guard was held.
    called = [&](const char* call) {
      calls.push_back(std::string(call) + (held ? " inside" : " outside"));
    };
    file.bytes = std::string(kQuitLine) + "\n";
    file.full = c.full;
    told.clear();
    deskFor({}).keep(aQuit(), game_chance{}, c.byPlayer, [&](const std::function<void()>& write) {
      ++guards;
      held = true;
      write();
      held = false;
    });
    EXPECT_EQ(guards, c.guards);
    std::vector<std::string> expected;
    if (c.guards > 0) {
      expected.emplace_back("append inside");
    }
    if (c.byPlayer && !c.full) {
      expected.emplace_back("read outside");
    }
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(told, c.told);
  }
}

TEST_F(results_desk_test, ASeededGameIsKeptWithItsReplay) {
  deskFor({}).keep(aQuit(), 42, true);
  EXPECT_EQ(file.bytes, std::string(kQuitLine) + "\tseed=42\tanswers=Hero 1 0 y\n");
}

// Once the game is over, one line says why its result was not kept.
TEST_F(results_desk_test, AResultThatCannotBeKeptIsToldInOneLine) {
  noPlace = true;
  deskFor({}).keep(aQuit(), std::nullopt, true);
  noPlace = false;
  file.full = true;
  deskFor({}).keep(aQuit(), std::nullopt, true);
  EXPECT_EQ(told, (std::vector<std::string>{"arena: the result was not kept: HOME is not set\n",
                                            "arena: the result was not kept: no room\n"}));
  EXPECT_EQ(file.bytes, "");
}

TEST_F(results_desk_test, TheTableNeedsAFileThatCanBeRead) {
  std::ostringstream out;
  noPlace = true;
  EXPECT_EQ(deskFor({}).show(false, out, plainColumns), 1);
  EXPECT_EQ(told, std::vector<std::string>{"arena: no results file: HOME is not set\n"});
  noPlace = false;
  told.clear();
  file.broken = true;
  EXPECT_EQ(deskFor({}).show(false, out, plainColumns), 1);
  EXPECT_EQ(told, std::vector<std::string>{"arena: cannot read memory: broken\n"});
  EXPECT_EQ(out.str(), "");
  file.broken = false;
  told.clear();
  file.bytes = std::string(kQuitLine) + "\njunk\n";
  EXPECT_EQ(deskFor({"sent", false}).show(true, out, plainColumns), 0);
  EXPECT_EQ(out.str(),
            "Rank  Name        Result   Stage   Turns  Ended (UTC)  Game  Replay\n"
            "   1  Hero        quit         1       0  2026-12-18      1  old line\n");
  EXPECT_EQ(told,
            std::vector<std::string>{"arena: skipped 1 line that cannot be read in memory\n"});
  EXPECT_EQ(opened.back(), "sent");
}

// A replay plays the kept game's seed and answers, after any notice, and
// keeps nothing; a game that cannot be played again is said and not played.
TEST_F(results_desk_test, AReplayPlaysTheKeptGamesAnswers) {
  file.bytes = std::string(kQuitLine) + "\n" + kQuitLine + "\tseed=9\tanswers=Hero 1 0 y\n" +
               "version=0.9\\x1b" + std::string(kQuitLine).substr(13) +
               "\tseed=3\tanswers=Hero 2 0 y\n";
  const std::string kept = file.bytes;
  std::vector<std::string> played;
  const auto play = [&](const game_chance& chance, std::string_view answers) {
    played.push_back(std::to_string(chance.seed.value_or(0)) + ": " + std::string(answers) +
                     " after " + std::to_string(told.size()) + " told");
    return 7;
  };
  const results_desk desk = deskFor({});
  EXPECT_EQ(desk.replay(2, play), 7);
  EXPECT_EQ(desk.replay(3, play), 7);
  EXPECT_EQ(played,
            (std::vector<std::string>{"9: Hero 1 0 y after 0 told", "3: Hero 2 0 y after 1 told"}));
  EXPECT_EQ(told, std::vector<std::string>{"arena: game 3 was kept by arena 0.9?, and this is "
                                           "arena 1.0.0: its replay may differ\n"});
  told.clear();
  played.clear();
  EXPECT_EQ(desk.replay(1, play), 1);
  EXPECT_EQ(desk.replay(4, play), 1);
  noPlace = true;
  EXPECT_EQ(desk.replay(2, play), 1);
  EXPECT_EQ(played, std::vector<std::string>{});
  EXPECT_EQ(told,
            (std::vector<std::string>{
                "arena: game 1 has no replay: an older arena kept it without one (it was not "
                "seeded, or its answers were too long to keep)\n",
                "arena: memory has no game 4\n", "arena: no results file: HOME is not set\n"}));
  EXPECT_EQ(file.bytes, kept);
}

// An unseeded game is kept with its clock readings and its C library, and
// its replay restarts rand from them; one that another C library drew
// replays after a notice, and one whose replay was cut is said and not
// played.
TEST_F(results_desk_test, AnUnseededGameReplaysFromItsClockReadings) {
  const std::string here(c_random::generator());
  deskFor({"sent", false})
      .keep(aQuit(), game_chance{std::nullopt, {1766140800, 1766140800, 1766140803}, true, here},
            false);
  EXPECT_EQ(file.bytes, std::string(kQuitLine) + "\tclock=1766140800,0,3\trand=" + here +
                            "\twords=Hero 1 0 y\n");
  file.bytes += std::string(kQuitLine) + "\tclock=5\trand=other libc 1.0\twords=Hero 2 0 y\n" +
                kQuitLine + "\treplay=cut\n";
  std::vector<std::string> played;
  const auto play = [&](const game_chance& chance, std::string_view answers) {
    std::string seen = chance.seed ? "seeded" : chance.generator + ":";
    for (const std::uint32_t reading : chance.clock) {
      seen += ' ';
      seen += std::to_string(reading);
    }
    played.push_back(seen + " / " + std::string(answers));
    return 0;
  };
  const results_desk desk = deskFor({"sent", false});
  EXPECT_EQ(desk.replay(1, play), 0);
  EXPECT_EQ(told, std::vector<std::string>{});
  EXPECT_EQ(desk.replay(2, play), 0);
  EXPECT_EQ(desk.replay(3, play), 1);
  EXPECT_EQ(played,
            (std::vector<std::string>{here + ": 1766140800 1766140800 1766140803 / Hero 1 0 y",
                                      "other libc 1.0: 5 / Hero 2 0 y"}));
  EXPECT_EQ(told, (std::vector<std::string>{
                      "arena: game 2 was drawn by the rand of other libc 1.0, and this arena's is "
                      "that of " +
                          here + ": its replay may differ\n",
                      "arena: game 3 has no replay: its answers were too long to keep\n"}));
  // The table: this C library's clock, another's, and a cut replay.
  std::ostringstream out;
  told.clear();
  EXPECT_EQ(desk.show(true, out, plainColumns), 0);
  EXPECT_EQ(out.str(),
            "Rank  Name        Result   Stage   Turns  Ended (UTC)  Game  Replay\n"
            "   3  Hero        quit         1       0  2026-12-18      3  too long\n"
            "   2  Hero        quit         1       0  2026-12-18      2  elsewhere\n"
            "   1  Hero        quit         1       0  2026-12-18      1  clock\n");
}
