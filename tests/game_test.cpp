#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/answers.h"
#include "game/stages.h"
#include "recording_console.h"
#include "scripted_random.h"
#include "text_helpers.h"

namespace {

constexpr const char* kNamePrompt = "Please input player's name: ";
constexpr const char* kJobQuestion = "Please choose a job: 1 Swordsman, 2 Archer, 3 Mage\n";
constexpr const char* kFirstStage =
    "[clear]STAGE1\nYour opponent, a Level 1 Swordsman.\n[pause]\n[clear]";
constexpr const char* kCommandPrompt =
    "Please give command: \n"
    "1 Attack; 2 Special Attack; 3 Use Heal; 4 Use Magic Water; 0 Exit Game\n";

struct played_game {
  std::string transcript;
  game_record record;
};

played_game play(const std::string& typed, const std::vector<int>& draws = {}) {
  recording_console con(typed);
  scripted_random rng(draws);
  const game_record record = playGame(con, rng);
  return {con.transcript(), record};
}

// A recording console that counts how often the game asks the columns of
// each text: the seam through which a status screen would measure a name.
class measuring_console : public recording_console {
 public:
  using recording_console::recording_console;
  int columnsOf(std::string_view text) const override {
    ++asked_[std::string(text)];
    return recording_console::columnsOf(text);
  }
  int timesAsked(const std::string& text) const {
    const auto found = asked_.find(text);
    return found == asked_.end() ? 0 : found->second;
  }

 private:
  mutable std::map<std::string, int> asked_;
};

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) {
    all += text;
  }
  return all;
}

}  // namespace

TEST(game_test, OnlyJobOneCreatesTheHero) {
  const played_game game = play("Hero\n2\n3\n0\n9\n-1\n1\n");
  EXPECT_EQ(game.transcript.rfind(kNamePrompt + repeated(std::string(kJobQuestion) + "[clear]", 6) +
                                      kFirstStage + "###",
                                  0),
            0U)
      << game.transcript;
  EXPECT_NE(game.transcript.find("# Player      Hero   LV.   1"), std::string::npos);
}

TEST(game_test, JobAnswersThatAreNoNumberAskAgain) {
  // abc, 12, abc and the number too large for an int are four wrong answers.
  const played_game game = play("Hero abc 12abc 99999999999 1\n");
  EXPECT_EQ(game.transcript.rfind(
                kNamePrompt + repeated(std::string(kJobQuestion) + "[clear]", 5) + kFirstStage, 0),
            0U)
      << game.transcript;
}

TEST(game_test, TheNameIsTheFirstWordOnly) {
  const played_game game = play("Sir Lancelot\n1\n");
  EXPECT_EQ(countOf(game.transcript, kJobQuestion), 2U);
  EXPECT_NE(game.transcript.find("# Player       Sir"), std::string::npos);
}

TEST(game_test, EndOfInputEndsTheGameQuietlyAtEveryRead) {
  const struct {
    const char* read;
    const char* typed;
    const char* lastWords;
  } kCases[] = {
      {"name", "", "Please input player's name: "},
      {"name, blanks only", " \n\t\n", "Please input player's name: "},
      {"job", "Hero\n", kJobQuestion},
      {"job after a wrong answer", "Hero\n2\n",
       "Mage\n[clear]Please choose a job: 1 Swordsman, 2 Archer, 3 Mage\n"},
      {"command", "Hero 1", kCommandPrompt},
      {"command after a wrong one", "Hero 1 x", kCommandPrompt},
      {"quit answer", "Hero 1 0", "Are you sure to exit? Y/N\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.read);
    const played_game game = play(c.typed);
    EXPECT_TRUE(game.transcript.ends_with(c.lastWords)) << game.transcript;
  }
}

TEST(game_test, BadCommandsBringTheScreenBack) {
  const played_game game = play("Hero 1 abc 12abc 99999999999 0 y");
  // The commands abc, 12, abc, 99999999999 and 0 each come after a screen.
  EXPECT_EQ(countOf(game.transcript, kCommandPrompt), 5U);
}

TEST(game_test, ConfirmedQuitWritesNothingMore) {
  const played_game game = play("Hero\n1\n0\ny\n1\n");
  EXPECT_TRUE(
      game.transcript.ends_with(std::string(kCommandPrompt) + "Are you sure to exit? Y/N\n"));
}

TEST(game_test, AllFiveStagesWonEndsWithTheCongratulation) {
  // Every draw 10: every bash critical with divisor 12, every leap attack evaded.
  const played_game game = play("Hero\n1\n" + repeated("1\n", 400), std::vector<int>(3000, 10));
  EXPECT_TRUE(
      game.transcript.ends_with("YOU WIN\nHero got0 Heal, and 3 Magic Water.\n[pause]\n"
                                "[clear]Congratulations! You defeated all opponents!!\n[pause]\n"))
      << game.transcript.substr(game.transcript.size() - 500);
  const char* kBanners[] = {
      "[clear]STAGE1\nYour opponent, a Level 1 Swordsman.\n[pause]\n",
      "[clear]STAGE2\nYour opponent, a Level 3 Swordsman.\n[pause]\n",
      "[clear]STAGE3\nYour opponent, a Level 5 Swordsman.\n[pause]\n",
      "[clear]STAGE4\nYour opponent, a Level 7 Swordsman.\n[pause]\n",
      "[clear]STAGE5\nYour opponent, a Level 9 Swordsman.\n[pause]\n",
  };
  for (const char* banner : kBanners) {
    EXPECT_EQ(countOf(game.transcript, banner), 1U) << banner;
  }
  EXPECT_EQ(countOf(game.transcript, "STAGE"), 5U);
  EXPECT_EQ(countOf(game.transcript, "YOU WIN"), 5U);
}

TEST(game_test, EachStageStartsWithAFullHeroAndAFreshOpponent) {
  const played_game game = play("Hero\n1\n" + repeated("1\n", 400), std::vector<int>(3000, 10));
  for (const char* opponentLevel : {"3", "5", "7", "9"}) {
    SCOPED_TRACE(opponentLevel);
    const std::string banner =
        std::string("Your opponent, a Level ") + opponentLevel + " Swordsman.\n[pause]\n[clear]";
    const std::size_t at = game.transcript.find(banner);
    ASSERT_NE(at, std::string::npos);
    // The first screen of the stage: both fighters' HP and MP at their
    // maxima, the opponent of the stage's level.
    const std::size_t names = game.transcript.find("# Player", at);
    EXPECT_EQ(game.transcript.find(std::string("Warrior   LV.   ") + opponentLevel + " #", names),
              game.transcript.find("Warrior", names));
    const std::string hpLine = game.transcript.substr(game.transcript.find("# HP ", at), 62);
    for (const std::size_t points : {5U, 18U, 35U, 48U}) {
      EXPECT_EQ(hpLine.substr(points, 3), hpLine.substr(points + 4, 3)) << hpLine;
    }
  }
  const std::size_t lastStage = game.transcript.find("STAGE5");
  EXPECT_NE(game.transcript.find("# HP 214/214 | MP  91/ 91      #", lastStage), std::string::npos);
}

TEST(game_test, DefeatShowsTheDeathThenGameOver) {
  // Every draw 99: plain bashes with divisor 13 on both sides; the hero falls in stage 2.
  const played_game game = play("Hero\n1\n" + repeated("1\n", 400), std::vector<int>(3000, 99));
  EXPECT_TRUE(game.transcript.ends_with(
      "Hero is Dead.\n[pause]\n"
      "[clear]\n"
      "                                         GAME OVER\n"  // 41 blanks.
      "[pause]\n"))
      << game.transcript.substr(game.transcript.size() - 500);
}

// What each ending leaves for the hall of fame. Draws 10 win every stage,
// draws 99 lose in stage 2 (see the tests above).
TEST(game_test, EachEndingLeavesItsRecord) {
  const std::string attacks = repeated("1\n", 400);
  const struct {
    const char* ending;
    std::string typed;
    int draw;
    game_result result;
    int stage, level, turns, hp, mp;
    std::string answers;
  } kCases[] = {
      {"victory", "Hero\n1\n" + attacks, 10, game_result::victory, 5, 8, 141, 239, 145,
       "Hero 1" + repeated(" 1", 141)},
      {"defeat", "Hero\n1\n" + attacks, 99, game_result::defeat, 2, 3, 39, -7, 95,
       "Hero 1" + repeated(" 1", 39)},
      // A Heal at full HP uses the turn, then a bash of 9; "no" is read as
      // the answer n and the wrong command o, and only the y of "yes".
      {"quit", "Hero\n2\n1\n5\n3\n0\nno\n0\nyes\n", 99, game_result::quit, 1, 1, 1, 141, 75,
       "Hero 2 1 5 3 0 no 0 y"},
      {"quit at once", "Hero 1 0 Y", 0, game_result::quit, 1, 1, 0, 150, 75, "Hero 1 0 Y"},
      {"end of input at a command", "  Hero\t1 \n\n 12abc", 0, game_result::eof, 1, 1, 0, 150, 75,
       "Hero 1 12abc"},
      {"end of input at the quit answer", "Hero 1 0", 0, game_result::eof, 1, 1, 0, 150, 75,
       "Hero 1 0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ending);
    const game_record record = play(c.typed, std::vector<int>(3000, c.draw)).record;
    EXPECT_TRUE(record.heroCreated);
    EXPECT_EQ(record.name, "Hero");
    EXPECT_EQ(record.result, c.result);
    EXPECT_EQ(record.stage, c.stage);
    EXPECT_EQ(record.level, c.level);
    EXPECT_EQ(record.turns, c.turns);
    EXPECT_EQ(record.hp, c.hp);
    EXPECT_EQ(record.mp, c.mp);
    EXPECT_EQ(record.answers, c.answers);
    EXPECT_TRUE(record.answersComplete);
  }
}

TEST(game_test, AGameWithNoHeroLeavesNoHeroInItsRecord) {
  for (const char* typed : {"", "Hero", "Hero 2 3 x"}) {
    SCOPED_TRACE(typed);
    const game_record record = play(typed).record;
    EXPECT_FALSE(record.heroCreated);
    EXPECT_EQ(record.result, game_result::eof);
  }
}

// Wrong answers can repeat without end: the record keeps the words up to
// its limit, then none, and says so; a long name is kept as it was read.
TEST(game_test, TheRecordsWordsStayBounded) {
  const std::string name(300, 'n');
  const game_record longName = play(name + " 1 0 y").record;
  EXPECT_EQ(longName.name, name.substr(0, kWordLimit));
  EXPECT_EQ(longName.answers, name + " 1 0 y") << "the words as they were typed";
  EXPECT_TRUE(longName.answersComplete);

  const std::string justUnder = "Hero 1" + repeated(" 5", (kAnswersLimit - 10) / 2) + " 0 y";
  ASSERT_LE(justUnder.size(), kAnswersLimit);
  EXPECT_TRUE(play(justUnder).record.answersComplete);
  const game_record endless = play("Hero 1" + repeated(" 5", 100000) + " 0 y").record;
  EXPECT_EQ(endless.result, game_result::quit);
  EXPECT_FALSE(endless.answersComplete);
  EXPECT_EQ(endless.answers, "");
}

// A name's columns are worked out once, when the fighter is given it, and
// never again by the status screens that show it: the hero's once a game,
// each stage's opponent once in its stage, however many screens there are.
TEST(game_test, ANameIsMeasuredOncePerFighterAndNeverByAScreen) {
  const std::string wideName = "\xe5\x8b\x87\xe8\x80\x85\xf0\x9f\x98\x80Zo\xc3\xab";
  const struct {
    const char* label;
    std::string name;
    std::string answers;
    int heroMeasures;
    int opponentMeasures;
    bool screens;  // Whether the game shows a status screen at all.
  } kCases[] = {
      {"five stages won", "Hero", "1\n" + repeated("1\n", 400), 1, 5, true},
      {"five stages won by a wide name", wideName, "1\n" + repeated("1\n", 400), 1, 5, true},
      {"a stage of three turns, then the end of input", "Hero", "1\n1\n1\n1\n", 1, 1, true},
      {"the input ends before the job", "Hero", "", 0, 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    measuring_console con(c.name + "\n" + c.answers);
    scripted_random rng(std::vector<int>(3000, 10));
    playGame(con, rng);
    const std::string transcript = con.transcript();
    const std::size_t screens = countOf(transcript, "# Player");
    EXPECT_EQ(screens > 1, c.screens) << screens << " status screens";
    EXPECT_EQ(con.timesAsked(c.name), c.heroMeasures);
    EXPECT_EQ(con.timesAsked("Warrior"), c.opponentMeasures);
  }
}

// What the game tells its console beside its text: each question just
// before its answer is read, once each time it is asked, and each status
// screen's figures around the frame that draws them (the page's buttons and
// its words for a screen reader are made of these).
TEST(game_test, TheGameTellsItsConsoleEachQuestionWhereItIsAsked) {
  recording_console con("Hero\n2\n1\n5\n0\nn\n0\ny\n");
  scripted_random rng(std::vector<int>{});
  playGame(con, rng);
  const std::string transcript = con.transcript();
  const std::string kQuit = "Are you sure to exit? Y/N\n";
  const std::pair<const char*, std::string> kAsked[] = {
      {"asks name", kNamePrompt},       {"asks job", kJobQuestion},
      {"asks job", kJobQuestion},       {"asks command", kCommandPrompt},
      {"asks command", kCommandPrompt}, {"asks quitting", kQuit},
      {"asks command", kCommandPrompt}, {"asks quitting", kQuit},
  };

  std::vector<recording_console::note> asked;
  std::copy_if(con.notes().begin(), con.notes().end(), std::back_inserter(asked),
               [](const recording_console::note& note) { return note.what.starts_with("asks "); });
  ASSERT_EQ(asked.size(), std::size(kAsked)) << transcript;
  for (std::size_t i = 0; i < asked.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(asked[i].what, kAsked[i].first);
    EXPECT_TRUE(transcript.substr(0, asked[i].at).ends_with(kAsked[i].second))
        << transcript.substr(0, asked[i].at);
  }
}

TEST(game_test, EachStatusScreenTellsItsFiguresAroundItsFrame) {
  // A bad command draws the same screen again; an attack changes it.
  recording_console con("Hero\n1\n5\n1\n0\ny\n");
  scripted_random rng(std::vector<int>(100, 10));
  playGame(con, rng);
  const std::string transcript = con.transcript();
  const std::vector<recording_console::note>& notes = con.notes();
  std::vector<std::string> frames;
  for (std::size_t i = 0; i + 1 < notes.size(); ++i) {
    if (notes[i].what == "status") {
      ASSERT_EQ(notes[i + 1].what, "status ends");
      EXPECT_TRUE(transcript.substr(0, notes[i].at).ends_with("[clear]"));
      frames.push_back(transcript.substr(notes[i].at, notes[i + 1].at - notes[i].at));
    }
  }
  ASSERT_EQ(frames.size(), 3U) << transcript;
  ASSERT_EQ(con.figures().size(), frames.size());
  const std::string kRuler(62, '#');
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(frames[i]);
    const status_figures& shown = con.figures()[i];
    EXPECT_TRUE(frames[i].starts_with(kRuler + "\n# Player"));
    EXPECT_TRUE(frames[i].ends_with(kRuler + "\n"));
    EXPECT_EQ(shown.hero.name, "Hero");
    EXPECT_EQ(shown.opponent.name, "Warrior");
    char points[80];
    std::snprintf(points, sizeof points, "# HP %3d/%3d | MP %3d/%3d     # HP %3d/%3d | MP %3d/%3d",
                  shown.hero.hp, shown.hero.hpMax, shown.hero.mp, shown.hero.mpMax,
                  shown.opponent.hp, shown.opponent.hpMax, shown.opponent.mp, shown.opponent.mpMax);
    EXPECT_NE(frames[i].find(points), std::string::npos) << points;
    char power[80];
    std::snprintf(power, sizeof power,
                  "# AP %3d | DP %3d | speed %3d # AP %3d | DP %3d | speed %3d", shown.hero.ap,
                  shown.hero.dp, shown.hero.speed, shown.opponent.ap, shown.opponent.dp,
                  shown.opponent.speed);
    EXPECT_NE(frames[i].find(power), std::string::npos) << power;
    EXPECT_NE(frames[i].find("# EXP" + std::string(7 - std::to_string(shown.hero.exp).size(), ' ') +
                             std::to_string(shown.hero.exp)),
              std::string::npos);
    EXPECT_NE(frames[i].find("LV.   " + std::to_string(shown.hero.level)), std::string::npos);
    EXPECT_NE(frames[i].find("Heal(HP+100): " + std::to_string(shown.heal) + "\n"),
              std::string::npos);
    EXPECT_NE(frames[i].find("Magic Water (MP+80): " + std::to_string(shown.magicWater) + "\n"),
              std::string::npos);
  }
  EXPECT_EQ(frames[0], frames[1]);  // The bad command's screen is the same.
  EXPECT_NE(frames[1], frames[2]);  // The attack's is not.
}
