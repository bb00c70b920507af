/*
 * Checks a swordsman's starting statistics, level-ups, bash, leap attack and choice of move as an
 * opponent against exact numbers and exact screen text. A test sets fields directly, queues the
 * random draws that the move will take, makes the call, then compares the transcript with the
 * fields left behind. The order of the queue matters: when the speeds differ, a bash first takes a
 * draw for the speed gap, then one for the critical and one for the divisor. An extra draw in the
 * game would shift the meaning of those after it.
 */
#include "game/swordsman.h"

#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "text_helpers.h"

class swordsman_test : public arena_test {
 protected:
  // Equal levels give equal speeds, so a bash between these two takes no speed draw until a test
  // changes a speed. GoogleTest builds a new fixture for each test, so such changes do not carry
  // over.
  swordsman hero{1, "Hero"};
  swordsman foe{1, "Warrior"};
};

// The rows grow evenly with the level, except the experience, which is 75 times the level squared:
// level 3 has 150 + 2 * 8 = 166 HP and 75 * 9 = 675 experience.
TEST_F(swordsman_test, StatisticsFollowTheLevel) {
  const struct {
    int level, hp, mp, power, speed, exp;
  } kCases[] = {
      {1, 150, 75, 25, 25, 75},   {3, 166, 79, 33, 29, 675},  {5, 182, 83, 41, 33, 1875},
      {7, 198, 87, 49, 37, 3675}, {9, 214, 91, 57, 41, 6075},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.level);
    const swordsman s(c.level, "Warrior");
    EXPECT_EQ(s.LV, c.level);
    EXPECT_EQ(s.HP, c.hp);
    EXPECT_EQ(s.HPmax, c.hp);
    EXPECT_EQ(s.MP, c.mp);
    EXPECT_EQ(s.MPmax, c.mp);
    EXPECT_EQ(s.AP, c.power);
    EXPECT_EQ(s.DP, c.power);
    EXPECT_EQ(s.speed, c.speed);
    EXPECT_EQ(s.EXP, c.exp);
    EXPECT_EQ(s.bag.nOfHeal(), c.level);
    EXPECT_EQ(s.bag.nOfMW(), c.level);
    EXPECT_EQ(s.role, RoleKind::sw);
    EXPECT_EQ(s.name, "Warrior");
    EXPECT_FALSE(s.death());
  }
  EXPECT_EQ(con.transcript(), "");
}

// HP would recover to 150 + 20 = 170 and stops at the new maximum, 160; MP goes from 35 to 70,
// under its maximum of 85. The experience is compared with the threshold but not spent.
TEST_F(swordsman_test, LevelUpReportsTheGrowthAndCapsRecovery) {
  hero.MP = 35;
  hero.isLevelUp();
  EXPECT_EQ(con.transcript(),
            "Hero Level UP!\n"
            "HP improved 10 points to 160\n"
            "MP improved 10 points to 85\n"
            "Speed improved 3 points to 28\n"
            "AP improved 4 points to 29\n"
            "DP improved 5 points to 30\n"
            "HP has recovered to 160\n"
            "MP has recovered to 70\n"
            "[pause]\n");
  EXPECT_EQ(hero.LV, 2);
  EXPECT_EQ(hero.EXP, 75);
}

// A new level 1 fighter already holds the 75 points that the first level-up needs, so the test
// takes one away.
TEST_F(swordsman_test, LevelUpNeedsTheThreshold) {
  hero.EXP = 74;
  hero.isLevelUp();
  EXPECT_EQ(con.transcript(), "");
  EXPECT_EQ(hero.LV, 1);
}

TEST_F(swordsman_test, LowHpRecoversOnlyTwenty) {
  hero.HP = 30;
  hero.isLevelUp();
  EXPECT_EQ(hero.HP, 50);
}

// One call goes on while the experience reaches 75 times the current level squared: 1200 meets 75,
// 300, 675 and 1200, and ends at level 5. The HP gain itself grows, 10 + 20 + 30 + 40, so a
// fighter raised to a level differs from one constructed at it.
TEST_F(swordsman_test, EnoughExperienceChainsLevelUps) {
  const struct {
    int exp, level, hpMax, mpMax, speed, ap, dp;
  } kCases[] = {
      {75, 2, 160, 85, 28, 29, 30},
      {300, 3, 180, 95, 31, 33, 35},
      {675, 4, 210, 105, 34, 37, 40},
      {1200, 5, 250, 115, 37, 41, 45},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.exp);
    con.forget();
    swordsman s(1, "Hero");
    s.EXP = c.exp;
    s.isLevelUp();
    EXPECT_EQ(s.LV, c.level);
    EXPECT_EQ(s.HPmax, c.hpMax);
    EXPECT_EQ(s.MPmax, c.mpMax);
    EXPECT_EQ(s.speed, c.speed);
    EXPECT_EQ(s.AP, c.ap);
    EXPECT_EQ(s.DP, c.dp);
    const std::string report = con.transcript();
    EXPECT_EQ(countOf(report, "[pause]"), static_cast<std::size_t>(c.level - 1));
  }
}

TEST_F(swordsman_test, SecondLevelUpInOneCallShowsTwenty) {
  // One short of 675, the threshold at level 3, so the chain stops there.
  hero.EXP = 674;
  hero.isLevelUp();
  EXPECT_NE(con.transcript().find("[pause]\nHero Level UP!\nHP improved 20 points to 180\n"),
            std::string::npos);
  EXPECT_EQ(hero.LV, 3);
}

// The rows fit AP * AP / DP * 5 / divisor, cut to a whole number, and experience of 1.2 times the
// cut damage: 29 * 29 / 25 * 5 / 10 = 16.82 gives 16, then 19.2 gives 19. A draw of 7 wraps round
// to 3, hence divisor 13.
TEST_F(swordsman_test, BashBetweenEqualFightersDrawsOnlyCriticalAndDivisor) {
  const struct {
    int ap;
    int divisorDraw;  // Draws 0..3 make the divisor 10..13.
    int damage, experience;
  } kCases[] = {
      {25, 0, 12, 14}, {25, 1, 11, 13}, {25, 2, 10, 12}, {25, 3, 9, 10},
      {29, 0, 16, 19}, {29, 1, 15, 18}, {29, 2, 14, 16}, {29, 7, 12, 14},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.ap << "/" << c.divisorDraw);
    con.forget();
    swordsman attacker(1, "Hero");
    swordsman target(1, "Warrior");
    attacker.AP = c.ap;
    rng.script({99, c.divisorDraw});
    EXPECT_TRUE(attacker.attack(target));
    EXPECT_EQ(con.transcript(), "Hero uses bash, Warrior's HP decreases " +
                                    std::to_string(c.damage) + "\nHero obtained " +
                                    std::to_string(c.experience) + " experience.\n[pause]\n");
    EXPECT_EQ(target.HP, 150 - c.damage);
    EXPECT_EQ(attacker.EXP, 75 + c.experience);
    EXPECT_EQ(rng.left(), 0U);
  }
  // One reseed for each of the eight bashes.
  EXPECT_EQ(rng.reseeds(), 8);
}

// A draw of 10 is still critical; 11 in the next test is not. 12.5 * 1.5 = 18.75 is cut to 18,
// which earns 21.
TEST_F(swordsman_test, CriticalBashMultipliesBeforeTheCut) {
  rng.script({10, 0});
  hero.attack(foe);
  EXPECT_EQ(con.transcript(),
            "Critical attack: Hero uses bash, Warrior's HP decreases 18\n"
            "Hero obtained 21 experience.\n[pause]\n");
  EXPECT_EQ(foe.HP, 132);
}

// The quick strike takes a divisor draw but no critical draw. Experience is cut for each blow
// before adding: 19 + 16 = 35, where 1.2 * 30 would give 36.
TEST_F(swordsman_test, FasterAttackerMayStrikeFirst) {
  hero.AP = 29;
  hero.speed = 28;
  rng.script({2, 0, 11, 2});  // Quick strike (2 < 3), k 10, no critical, k 12.
  hero.attack(foe);
  EXPECT_EQ(con.transcript(),
            "Hero's quick strike hit Warrior, Warrior's HP decreased 16\n"
            "Hero uses bash, Warrior's HP decreases 14\n"
            "Hero obtained 35 experience.\n[pause]\n");
  EXPECT_EQ(foe.HP, 120);
  EXPECT_EQ(hero.EXP, 110);
}

TEST_F(swordsman_test, QuickStrikeThatKillsIsStillFollowedByTheBash) {
  hero.AP = 29;
  hero.speed = 28;
  foe.HP = 10;
  rng.script({0, 0, 99, 2});
  hero.attack(foe);
  // 10 - 16 - 14: HP is not held at zero.
  EXPECT_EQ(foe.HP, -20);
}

TEST_F(swordsman_test, QuickStrikeNeedsADrawBelowTheSpeedGap) {
  hero.speed = 28;
  // The gap is 28 - 25 = 3, and a draw equal to it is already too high.
  rng.script({3, 99, 0});
  hero.attack(foe);
  EXPECT_EQ(con.transcript().find("quick strike"), std::string::npos);
  EXPECT_EQ(foe.HP, 138);
  EXPECT_EQ(rng.left(), 0U);
}

// An evaded bash takes one draw and still returns true, since the move was made.
TEST_F(swordsman_test, SlowerAttackerMayBeEvaded) {
  foe.speed = 28;
  rng.script({50});
  EXPECT_TRUE(hero.attack(foe));
  EXPECT_EQ(con.transcript(), "Hero's attack has been evaded by Warrior\n[pause]\n");
  EXPECT_EQ(foe.HP, 150);
  EXPECT_EQ(hero.EXP, 75);

  rng.script({1, 99, 0});
  hero.attack(foe);
  EXPECT_EQ(foe.HP, 138);
  EXPECT_EQ(rng.left(), 0U);
}

// The rows fit 1.2 * AP + 20, cut, and 1.5 times that as experience: AP 33 gives 59.6, so 59, then
// 88.5, so 88.
TEST_F(swordsman_test, LeapAttackCostsMagicAndIgnoresDefence) {
  const struct {
    int ap, damage, experience;
  } kCases[] = {{25, 50, 75},  {29, 54, 81},  {33, 59, 88},
                {41, 69, 103}, {49, 78, 117}, {57, 88, 132}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ap);
    con.forget();
    swordsman attacker(1, "Hero");
    swordsman target(1, "Warrior");
    attacker.AP = c.ap;
    attacker.MP = 40;
    target.DP = 1000;
    // A leap takes a single draw: 11 lands, 10 is evaded.
    rng.script({11});
    EXPECT_TRUE(attacker.specialatt(target));
    EXPECT_EQ(con.transcript(), "Hero uses leap attack, Warrior's HP decreases " +
                                    std::to_string(c.damage) + "\nHero obtained " +
                                    std::to_string(c.experience) + " experience.\n[pause]\n");
    EXPECT_EQ(attacker.MP, 0);
    EXPECT_EQ(target.HP, 150 - c.damage);
    EXPECT_EQ(attacker.EXP, 75 + c.experience);
  }
  EXPECT_EQ(rng.reseeds(), 0);
}

TEST_F(swordsman_test, LeapAttackIsRefusedBelowItsCost) {
  hero.MP = 39;
  EXPECT_FALSE(hero.specialatt(foe));
  EXPECT_EQ(con.transcript(), "You don't have enough magic points!\n[pause]\n");
  EXPECT_EQ(hero.MP, 39);
  EXPECT_EQ(foe.HP, 150);
}

TEST_F(swordsman_test, EvadedLeapAttackStillCostsMagic) {
  rng.script({10});
  EXPECT_TRUE(hero.specialatt(foe));
  EXPECT_EQ(con.transcript(), "Hero's leap attack has been evaded by Warrior\n[pause]\n");
  EXPECT_EQ(hero.MP, 35);
  EXPECT_EQ(foe.HP, 150);
  EXPECT_EQ(hero.EXP, 75);
}

// The opponent heals exactly in the window its rule gives.
TEST_F(swordsman_test, OpponentHealsWhenHurtButNotDying) {
  // The rows fit a window around r = AP * AP / DP, with the target's AP and the opponent's DP: HP
  // above r / 2 and below 1.5 * r, both cut, and below half of HPmax. With r = 25 the bounds are
  // 12 and 37, so 13 to 36 heals. At AP 61 the lower bound is 74 and half of HPmax is 75, which
  // leaves no HP that heals.
  const struct {
    int level, targetAp, hp;
    bool heals;
  } kCases[] = {
      {1, 29, 16, false}, {1, 29, 17, true},  {1, 29, 49, true},  {1, 29, 50, false},
      {1, 25, 12, false}, {1, 25, 13, true},  {1, 25, 36, true},  {1, 25, 37, false},
      {1, 61, 65, false}, {1, 61, 75, false}, {9, 57, 28, false}, {9, 57, 29, true},
      {9, 57, 84, true},  {9, 57, 85, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.level << "/" << c.targetAp << "/" << c.hp);
    swordsman opponent(c.level, "Warrior");
    swordsman target(1, "Hero");
    target.AP = c.targetAp;
    opponent.HP = c.hp;
    opponent.MP = 35;  // Neither leap nor Magic Water: the other choice is a bash.
    rng.script({99, 99, 99, 99});
    opponent.AI(target);
    EXPECT_EQ(opponent.bag.nOfHeal() == c.level - 1, c.heals);
    EXPECT_EQ(target.HP == 150, c.heals);
  }
}

TEST_F(swordsman_test, OpponentWithoutHealAttacksInstead) {
  // The arguments are the numbers of Heal and of Magic Water, in that order. HP 30 lies in the
  // healing window, so only the empty bag prevents a heal.
  foe.bag.set(0, 1);
  foe.HP = 30;
  foe.MP = 35;
  rng.script({99, 3});
  foe.AI(hero);
  EXPECT_EQ(hero.HP, 141);
}

// Only with 40 MP or more is a draw spent on the choice itself; below that the MP and the bag
// decide, and the queue starts with the bash's own draws.
TEST_F(swordsman_test, OpponentChoosesByMagicPoints) {
  const struct {
    const char* label;
    int mp;
    int magicWater;
    std::vector<int> draws;
    const char* firstLine;
  } kCases[] = {
      {"leap on 0 to 59", 40, 1, {59, 11}, "Warrior uses leap attack, Hero's HP decreases 50"},
      {"bash on 60 and over", 75, 1, {60, 99, 3}, "Warrior uses bash, Hero's HP decreases 9"},
      {"bash at 30", 30, 1, {99, 3}, "Warrior uses bash, Hero's HP decreases 9"},
      {"bash at 39", 39, 1, {99, 3}, "Warrior uses bash, Hero's HP decreases 9"},
      {"drink below 30", 29, 1, {}, "Warrior used Magic Water, MP increased by 100."},
      {"bash with no water", 29, 0, {99, 3}, "Warrior uses bash, Hero's HP decreases 9"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    con.forget();
    swordsman opponent(1, "Warrior");
    opponent.MP = c.mp;
    opponent.bag.set(1, c.magicWater);
    rng.script(c.draws);
    opponent.AI(hero);
    // Searching backwards from position 0 can match only at the start, so this tests the first
    // line and leaves the rest free.
    EXPECT_EQ(con.transcript().rfind(std::string(c.firstLine) + "\n", 0), 0U) << con.transcript();
    EXPECT_EQ(rng.left(), 0U);
  }
}

TEST_F(swordsman_test, OpponentChecksForDeathOnlyAfterAnAttack) {
  hero.HP = 0;
  foe.HP = 30;
  foe.AI(hero);  // Heals: no death check.
  EXPECT_EQ(con.transcript(), "Warrior used Heal, HP increased by 100.\n[pause]\n");

  con.forget();
  // The heal took the opponent from 30 to 130 HP, out of the window, so this turn is a bash: 5 -
  // 12 leaves the hero dead.
  hero.HP = 5;
  foe.MP = 35;
  rng.script({99, 0});
  foe.AI(hero);
  EXPECT_EQ(con.transcript(),
            "Warrior uses bash, Hero's HP decreases 12\n"
            "Warrior obtained 14 experience.\n[pause]\n"
            "Hero is Dead.\n[pause]\n");
  EXPECT_TRUE(hero.death());
  EXPECT_EQ(rng.reseeds(), 1);
}
