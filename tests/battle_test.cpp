/*
 * Runs battle() on typed commands and fixed draws, then checks the outcome, the turns counted, the
 * fighters' state and the text shown. con supplies the commands and holds the transcript, while
 * rng hands out the scripted draws. A command that uses no turn leads back to the menu, so those
 * scripts end in a confirmed 0 to make battle() return.
 */
#include "game/battle.h"

#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "game/swordsman.h"
#include "text_helpers.h"

namespace {

// Counts the status screens drawn: each one starts with a clear.
int screens(const std::string& transcript) {
  return static_cast<int>(countOf(transcript, "[clear]"));
}

constexpr const char* kPrompt =
    "Please give command: \n"
    "1 Attack; 2 Special Attack; 3 Use Heal; 4 Use Magic Water; 0 Exit Game\n";

}  // namespace

// GoogleTest builds a new fixture for each TEST_F, so changes to hero or foe do not reach the next
// test, but rows looped over inside one test share them.
class battle_test : public arena_test {
 protected:
  swordsman hero{2, "Hero"};  // Past the level-up that every new fighter is due.
  swordsman foe{1, "Warrior"};
  int turns = 0;  // The turns that the hero's commands used.

  void SetUp() override { hero.EXP = 76; }
};

TEST_F(battle_test, CommandsOutsideTheMenuAskAgain) {
  con.type("5\n7\n-1\nabc\n0\ny\n");
  EXPECT_EQ(battle(hero, foe, turns), BattleOutcome::quit);
  // One screen for each of the five commands 5, 7, -1, abc and 0; the y answers the question on
  // the last one.
  EXPECT_EQ(screens(con.transcript()), 5);
  EXPECT_EQ(foe.EXP, 75);
  EXPECT_EQ(turns, 0) << "no command used a turn";
}

TEST_F(battle_test, QuitMustBeConfirmedWithY) {
  const struct {
    const char* typed;
    // An answer that does not confirm brings the menu back on a new screen: "0 n 0 y" draws two,
    // "0 Y" only one.
    int screensShown;
  } kCases[] = {
      {"0 n 0 y", 2},
      {"0 N\n0 Y\n", 2},
      {"0 x 0 yes", 2},
      {"0 Y", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    con.forget();
    con.type(c.typed);
    EXPECT_EQ(battle(hero, foe, turns), BattleOutcome::quit);
    const std::string transcript = con.transcript();
    EXPECT_EQ(screens(transcript), c.screensShown);
    EXPECT_EQ(transcript.substr(transcript.size() - 26), "Are you sure to exit? Y/N\n");
  }
  EXPECT_EQ(hero.MP, hero.MPmax);
  EXPECT_EQ(foe.MP, foe.MPmax);
}

TEST_F(battle_test, RefusedLeapAttackStillChecksLevelAndDeath) {
  hero.MP = 39;
  foe.HP = 0;  // Only the check after the leap attack can report this.
  con.type("2 0 y");
  battle(hero, foe, turns);
  const std::string transcript = con.transcript();
  // The opponent is reported dead, yet the fight goes on to a new screen, where the 0 and y quit
  // it.
  EXPECT_NE(transcript.find(std::string(kPrompt) + "You don't have enough magic points!\n[pause]\n"
                                                   "Warrior is Dead.\n[pause]\n[clear]"),
            std::string::npos)
      << transcript;
}

TEST_F(battle_test, MissingItemAsksAgainInTheSameTurn) {
  hero.bag.set(0, 0);
  con.type("3\n4\n0\ny\n");
  battle(hero, foe, turns);
  const std::string transcript = con.transcript();
  EXPECT_NE(transcript.find("Sorry, you don't have heal to use.\n[pause]\n[clear]"),
            std::string::npos);
  EXPECT_NE(transcript.find("Sorry, you don't have magic water to use.\n[pause]\n[clear]"),
            std::string::npos);
  EXPECT_EQ(screens(transcript), 3);
}

TEST_F(battle_test, KillingTheOpponentWinsAndTakesItsItems) {
  // The hit of 16 is printed in full, not cut to the 5 HP that were left.
  foe.HP = 5;
  foe.bag.set(2, 3);
  hero.MP = 60;
  rng.script({99, 99, 0});  // No quick strike, no critical, k 10.
  con.type("1\n");
  EXPECT_EQ(battle(hero, foe, turns), BattleOutcome::won);
  EXPECT_EQ(turns, 1);
  const std::string transcript = con.transcript();
  EXPECT_NE(transcript.find(std::string(kPrompt) + "Hero uses bash, Warrior's HP decreases 16\n"
                                                   "Hero obtained 19 experience.\n[pause]\n"
                                                   "Warrior is Dead.\n[pause]\n"
                                                   "YOU WIN\n"
                                                   "Hero got2 Heal, and 3 Magic Water.\n[pause]\n"),
            std::string::npos)
      << transcript;
  EXPECT_EQ(transcript.substr(transcript.size() - 8), "[pause]\n");
  // The loot is added to what the hero held: 2 + 2 Heal and 2 + 3 Magic Water.
  EXPECT_EQ(hero.bag.nOfHeal(), 4);
  EXPECT_EQ(hero.bag.nOfMW(), 5);
  EXPECT_EQ(hero.MP, 70);  // Regeneration still runs in the winning turn.
}

TEST_F(battle_test, OpponentKillingTheHeroLosesWithoutRegeneration) {
  // The hero's death is checked after the opponent's move, not before his own command, so even at
  // -200 he still gets to use his Heal.
  hero.HP = -200;
  hero.MP = 50;
  hero.bag.set(1, 0);
  foe.MP = 35;  // Makes the opponent bash.
  rng.script({99, 99, 0});
  con.type("3\n");  // Heals only to -100.
  EXPECT_EQ(battle(hero, foe, turns), BattleOutcome::lost);
  EXPECT_EQ(turns, 1) << "the turn in which the hero dies counts";
  const std::string transcript = con.transcript();
  EXPECT_EQ(transcript.substr(transcript.size() - 23), "\nHero is Dead.\n[pause]\n");
  // With regeneration both would stand 10 higher, at 60 and 45.
  EXPECT_EQ(hero.MP, 50);
  EXPECT_EQ(foe.MP, 35);
}

TEST_F(battle_test, RegenerationStopsAtTheHerosMaximumButNotTheOpponents) {
  const struct {
    // The hero's maximum decides both gains of 10: 67 + 10 just reaches 77, so both gain and the
    // opponent passes its own 75 to stand at 80, while 68 + 10 would exceed 77, so neither gains.
    int heroMp, foeMp, heroAfter, foeAfter;
  } kCases[] = {
      {67, 70, 77, 80},  // The hero's maximum is 77, the opponent's 75.
      {68, 71, 68, 71},
      {50, 65, 60, 75},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.heroMp);
    swordsman h(2, "Hero");
    swordsman f(1, "Warrior");
    h.EXP = 76;
    h.MP = c.heroMp;
    f.MP = c.foeMp;
    rng.script({99, 99, 99, 99});  // The opponent passes on its leap and bashes.
    con.type("3 0 y");             // A Heal spends the turn and no magic.
    battle(h, f, turns);
    EXPECT_EQ(h.MP, c.heroAfter);
    EXPECT_EQ(f.MP, c.foeAfter);
  }
}
