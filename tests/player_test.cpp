/*
 * Checks the rules a fighter keeps for its points, death report, items and job name, through
 * swordsman objects. Each test gets a new hero and foe, changes their public fields to set up a
 * case, calls one or two methods, then compares the fields and the console's transcript, where a
 * pause shows as [pause].
 */
#include "game/player.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "game/swordsman.h"

class player_test : public arena_test {
 protected:
  // The expected numbers rest on this fighter's maxima, 150 HP and 75 MP, and on its first bag of
  // one Heal and one Magic Water.
  swordsman hero{1, "Hero"};
  swordsman foe{1, "Warrior"};
};

TEST_F(player_test, DeathCheckReportsOnlyAtZeroOrBelow) {
  hero.HP = 1;
  hero.isDead();
  EXPECT_EQ(con.transcript(), "");
  EXPECT_FALSE(hero.death());

  hero.HP = 0;
  hero.isDead();
  EXPECT_EQ(con.transcript(), "Hero is Dead.\n[pause]\n");
  EXPECT_TRUE(hero.death());
}

TEST_F(player_test, DeathCheckRepeatsItsReportWhileHpStaysLow) {
  hero.HP = -7;
  hero.isDead();
  hero.isDead();
  EXPECT_EQ(con.transcript(), "Hero is Dead.\n[pause]\nHero is Dead.\n[pause]\n");
  EXPECT_TRUE(hero.death());
}

TEST_F(player_test, RefillRestoresPointsAndNothingElse) {
  hero.HP = -20;
  hero.MP = 3;
  hero.EXP = 123;
  hero.LV = 4;
  // Set by hand, without isDead(), so the transcript stays empty; reFill() leaves the flag set
  // although HP is back at 150.
  hero.playerdeath = true;
  hero.bag.set(0, 2);
  hero.reFill();
  EXPECT_EQ(hero.HP, 150);
  EXPECT_EQ(hero.MP, 75);
  EXPECT_EQ(hero.EXP, 123);
  EXPECT_EQ(hero.LV, 4);
  EXPECT_TRUE(hero.death());
  EXPECT_EQ(hero.bag.nOfHeal(), 0);
  EXPECT_EQ(hero.bag.nOfMW(), 2);
  EXPECT_EQ(con.transcript(), "");
}

// MP ends at 85, 10 above the maximum of 75, unlike an item, which stops there.
TEST_F(player_test, MpResumeIgnoresTheMaximum) {
  hero.MPResume();
  EXPECT_EQ(hero.get_MP(), 85);
  EXPECT_EQ(hero.get_MPmax(), 75);
}

// An item adds 100 and is cut at the maximum: 30 short, HP goes from 120 to 150; 150 short, from 0
// to 100, and MP from -75 to 25. At the maximum the item is spent all the same.
TEST_F(player_test, ItemsRestoreUpToTheMaximum) {
  const struct {
    const char* label;
    int below;  // Points short of the maximum before the item.
    int after;
  } kCases[] = {
      {"at the maximum", 0, 150},
      {"30 short", 30, 150},
      {"150 short", 150, 100},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    swordsman fighter(1, "Hero");
    fighter.HP = fighter.HPmax - c.below;
    fighter.MP = fighter.MPmax - c.below;
    EXPECT_TRUE(fighter.useHeal());
    EXPECT_TRUE(fighter.useMW());
    EXPECT_EQ(fighter.HP, c.after);
    EXPECT_EQ(fighter.MP, c.after - 75);  // MPmax is 75 below HPmax.
    EXPECT_EQ(fighter.bag.nOfHeal(), 0);
    EXPECT_EQ(fighter.bag.nOfMW(), 0);
  }
}

TEST_F(player_test, ItemUseReportsTheFullHundredThenPauses) {
  hero.useHeal();
  hero.useMW();
  EXPECT_EQ(con.transcript(),
            "Hero used Heal, HP increased by 100.\n[pause]\n"
            "Hero used Magic Water, MP increased by 100.\n[pause]\n");
}

TEST_F(player_test, ItemUseIsRefusedWithAnEmptyBag) {
  hero.bag.set(0, 0);
  // Well below both maxima, so that an item wrongly applied would show.
  hero.HP = 10;
  hero.MP = 10;
  EXPECT_FALSE(hero.useHeal());
  EXPECT_FALSE(hero.useMW());
  EXPECT_EQ(hero.HP, 10);
  EXPECT_EQ(hero.MP, 10);
  EXPECT_EQ(hero.bag.nOfHeal(), 0);
  EXPECT_EQ(hero.bag.nOfMW(), 0);
  EXPECT_EQ(con.transcript(),
            "Sorry, you don't have heal to use.\n[pause]\n"
            "Sorry, you don't have magic water to use.\n[pause]\n");
}

// The loser's counts are added to the winner's, 2 + 3 = 5 Heal and 1 + 0 = 1 Magic Water, while
// the loser keeps its 3 and 0.
TEST_F(player_test, TransferAddsTheLosersItemsAndLeavesItsBag) {
  hero.bag.set(2, 1);
  foe.bag.set(3, 0);
  hero.transfer(foe);
  EXPECT_EQ(con.transcript(), "Hero got3 Heal, and 0 Magic Water.\n[pause]\n");
  EXPECT_EQ(hero.bag.nOfHeal(), 5);
  EXPECT_EQ(hero.bag.nOfMW(), 1);
  EXPECT_EQ(foe.bag.nOfHeal(), 3);
  EXPECT_EQ(foe.bag.nOfMW(), 0);
}

TEST_F(player_test, TransferFromAnEmptyBagChangesNothing) {
  foe.bag.set(0, 0);
  hero.transfer(foe);
  EXPECT_EQ(con.transcript(), "Hero got0 Heal, and 0 Magic Water.\n[pause]\n");
  EXPECT_EQ(hero.bag.nOfHeal(), 1);
  EXPECT_EQ(hero.bag.nOfMW(), 1);
}

TEST_F(player_test, ShowRoleNamesEachJob) {
  const struct {
    RoleKind role;
    const char* shown;
  } kCases[] = {
      {RoleKind::sw, "Swordsman"},
      {RoleKind::ar, "Archer"},
      {RoleKind::mg, "Mage"},
      {static_cast<RoleKind>(7), ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.shown);
    // The console is the same for all rows, so the last row's text has to go first. A role outside
    // the three named ones shows nothing.
    con.forget();
    hero.role = c.role;
    hero.showRole();
    EXPECT_EQ(con.transcript(), c.shown);
  }
}
