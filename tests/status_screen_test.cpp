/*
 * Draws the status screen of two fighters on the fixture's recording console and compares the text
 * exactly, blanks included. Most tests change a fighter's fields and then call screen(), which
 * redraws and returns the lines without the clear marker. The tests pick lines by index: 1 holds
 * names and levels, 2 HP and MP, 3 AP, DP and speed, 4 EXP and job, and the bag's items start at
 * 7. The first fighter passed to showinfo fills the left half and owns the bag below.
 */
#include "game/status_screen.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "game/swordsman.h"

namespace {

// getline drops each line end, and the one that closes the text adds no empty last line, so a
// screen of ten lines gives ten strings.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

// googletest builds a new fixture for each test, so changed statistics, names and bags never reach
// the next test. Within one test they stay until set again.
class status_screen_test : public arena_test {
 protected:
  swordsman hero{1, "Hero"};
  swordsman foe{1, "Warrior"};

  // The screen's lines with the clear marker taken off the first.
  std::vector<std::string> screen() {
    // Without this, a second call in the same test would also return the lines of the screen drawn
    // before it.
    con.forget();
    showinfo(hero, foe);
    const std::string text = con.transcript();
    // A backward search from position 0 can match only at the very start, so this is a test for a
    // prefix.
    EXPECT_EQ(text.rfind("[clear]", 0), 0U) << "the screen is cleared first";
    return linesOf(text.substr(std::string("[clear]").size()));
  }
};

TEST_F(status_screen_test, TwoNewLevelOneSwordsmen) {
  // Drawn directly rather than through screen(), so that the clear marker and the last line end
  // are compared too.
  showinfo(hero, foe);
  EXPECT_EQ(con.transcript(),
            "[clear]"
            "##############################################################\n"
            "# Player      Hero   LV.   1  # Opponent   Warrior   LV.   1 #\n"
            "# HP 150/150 | MP  75/ 75     # HP 150/150 | MP  75/ 75      #\n"
            "# AP  25 | DP  25 | speed  25 # AP  25 | DP  25 | speed  25  #\n"
            "# EXP     75 Job: Swordsman   # EXP     75 Job: Swordsman    #\n"
            "--------------------------------------------------------------\n"
            "Your bag contains: \n"
            "Heal(HP+100): 1\n"
            "Magic Water (MP+80): 1\n"
            "##############################################################\n");
  for (const std::string& line : screen()) {
    // Only the frame has a fixed width; the bag's lines are as long as their text. Bytes equal
    // columns here because both names are ASCII.
    if (line[0] == '#' || line[0] == '-') {
      EXPECT_EQ(line.size(), 62U) << line;
    }
  }
}

TEST_F(status_screen_test, StatisticsAboveNineHundredNinetyNineShowAsCap) {
  // 999 is the largest value shown as it is, and 1000 already shows as 999. The cap works upwards
  // only: -5 keeps its sign and is padded to three places.
  hero.HP = 999;
  hero.HPmax = 1000;
  hero.MP = -5;
  hero.MPmax = 5;
  foe.AP = 123456;
  foe.DP = 7;
  foe.speed = 1000;
  const std::vector<std::string> lines = screen();
  EXPECT_EQ(lines[2], "# HP 999/999 | MP  -5/  5     # HP 150/150 | MP  75/ 75      #");
  EXPECT_EQ(lines[3], "# AP  25 | DP  25 | speed  25 # AP 999 | DP   7 | speed 999  #");
  // The cap belongs to the drawing alone; the fighters keep their real values.
  EXPECT_EQ(hero.HPmax, 1000);
  EXPECT_EQ(foe.AP, 123456);
}

TEST_F(status_screen_test, WideItemsAreWrittenWholeAndPushTheLine) {
  const struct {
    const char* label;
    int lv;
    int exp;
    std::string heroName;
    std::size_t row;
    std::string expected;
  } kCases[] = {
      {"level 1000 is never capped", 1000, 75, "Hero", 1,
       "# Player      Hero   LV. 1000  # Opponent   Warrior   LV.   1 #"},
      {"EXP of 8 digits", 1, 12345678, "Hero", 4,
       "# EXP12345678 Job: Swordsman   # EXP     75 Job: Swordsman    #"},
      {"name of 10 characters", 1, 75, "Abcdefghij", 1,
       "# PlayerAbcdefghij   LV.   1  # Opponent   Warrior   LV.   1 #"},
      {"name of 12 characters", 1, 75, "Abcdefghijkl", 1,
       "# PlayerAbcdefghijkl   LV.   1  # Opponent   Warrior   LV.   1 #"},
  };
  // Every row sets level, EXP and name together, so nothing is left over from the row before. EXP
  // has seven places: 75 gets five blanks, while 12345678 gets none and pushes the rest of the
  // line right by one. A name of 12 characters pushes it by two.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    hero.LV = c.lv;
    hero.EXP = c.exp;
    hero.setName(c.heroName);
    EXPECT_EQ(screen()[c.row], c.expected);
  }
}

TEST_F(status_screen_test, JobNamesTakeTheWidthOfSeven) {
  const struct {
    RoleKind heroRole;
    RoleKind foeRole;
    const char* expected;
  } kCases[] = {
      {RoleKind::ar, RoleKind::mg, "# EXP     75 Job:  Archer   # EXP     75 Job:    Mage    #"},
      // No job name: the width passes to the next piece of text.
      {static_cast<RoleKind>(9), static_cast<RoleKind>(9),
       "# EXP     75 Job:    # EXP     75 Job:       #"},
  };
  // "Archer" gets one blank and "Mage" three, while "Swordsman", with nine letters, overruns the
  // seven. With no job name on the right, the closing "    #" is padded from five characters to
  // seven; on the left the text that follows is already wide enough and gets no blank.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    hero.role = c.heroRole;
    foe.role = c.foeRole;
    EXPECT_EQ(screen()[4], c.expected);
  }
}

TEST_F(status_screen_test, OnlyTheFirstFightersBagIsListed) {
  // 7 and 8 differ from the hero's counts, so the second bag would show if it were drawn. The
  // hero's zeros show that an item he has run out of is still listed.
  foe.bag.set(7, 8);
  hero.bag.set(0, 0);
  const std::vector<std::string> lines = screen();
  EXPECT_EQ(lines[7], "Heal(HP+100): 0");
  EXPECT_EQ(lines[8], "Magic Water (MP+80): 0");
  EXPECT_EQ(lines.size(), 10U);
}

TEST_F(status_screen_test, DrawingTwiceShowsTheSameScreen) {
  EXPECT_EQ(screen(), screen());
  // Drawing must leave the fighters as they were, not just repeat the same text.
  EXPECT_EQ(hero.HP, 150);
  EXPECT_EQ(foe.EXP, 75);
}

// Names are padded to 10 columns as the console counts them (the game's one
// width rule, tested in text_width_test), whatever bytes they take.
TEST_F(status_screen_test, NamesTakeTenColumnsWhateverTheirBytes) {
  const struct {
    const char* kind;
    const char* name;
    int columns;
    const char* line;  // The name line, up to the hero's level.
  } kCases[] = {
      {"ASCII", "Hero", 4, "# Player      Hero   LV."},
      {"Latin accents", "Zo\xc3\xab", 3, "# Player       Zo\xc3\xab   LV."},
      {"Latin accents", "Bj\xc3\xb6rn", 5, "# Player     Bj\xc3\xb6rn   LV."},
      {"CJK", "\xe5\x8b\x87\xe8\x80\x85", 4, "# Player      \xe5\x8b\x87\xe8\x80\x85   LV."},
      {"combining mark", "Zoe\xcc\x88", 3, "# Player       Zoe\xcc\x88   LV."},
      {"invalid bytes", "A\xff\xfe", 3, "# Player       A\xff\xfe   LV."},
      {"cut character", "A\xe5\x8b", 3, "# Player       A\xe5\x8b   LV."},
      {"10 columns",
       "\xe5\x8b\x87\xe8\x80\x85"
       "Abcdef",
       10,
       "# Player\xe5\x8b\x87\xe8\x80\x85"
       "Abcdef   LV."},
      {"11 columns", "Abcdefghij\xc3\xa9", 11, "# PlayerAbcdefghij\xc3\xa9   LV."},
      // A terminal shows each control character as "?", one column.
      {"C0 controls", "X\x1b[2J\a", 6, "# Player    X\x1b[2J\a   LV."},
      {"DEL and C1", "\x7f\xc2\x9b", 2, "# Player        \x7f\xc2\x9b   LV."},
      // And so each reordering control, where the width table gives it none.
      {"right-to-left override",
       "\xe2\x80\xae"
       "AB",
       3,
       "# Player       \xe2\x80\xae"
       "AB   LV."},
      {"isolates",
       "\xe2\x81\xa7"
       "A\xe2\x81\xa9",
       3,
       "# Player       \xe2\x81\xa7"
       "A\xe2\x81\xa9   LV."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.kind);
    // The width is checked by itself first, so a failure tells a wrong count from wrong padding.
    // The blanks are 10 less the columns: "Zo\xc3\xab" has four bytes but three columns and gets
    // seven, and a name of 11 columns gets none.
    EXPECT_EQ(con.columnsOf(c.name), c.columns);
    hero.setName(c.name);
    // Only the start of the line is compared, since each row's text stops before the level. The
    // recorded text holds the name's bytes unchanged, control characters included.
    EXPECT_EQ(screen().at(1).rfind(c.line, 0), 0U) << screen().at(1);
  }
}
