/*
 * Checks that a bag's two counts change independently, and how they are displayed.
 */
#include "game/container.h"

#include <gtest/gtest.h>

#include "fixture.h"

using container_test = arena_test;

TEST_F(container_test, CountsStartAtZeroAndFollowSetAndUse) {
  container bag;
  EXPECT_EQ(bag.nOfHeal(), 0);
  EXPECT_EQ(bag.nOfMW(), 0);
  bag.set(3, 2);
  EXPECT_EQ(bag.nOfHeal(), 3);
  EXPECT_EQ(bag.nOfMW(), 2);
  EXPECT_TRUE(bag.useHeal());
  EXPECT_EQ(bag.nOfHeal(), 2);
  EXPECT_EQ(bag.nOfMW(), 2);
  EXPECT_TRUE(bag.useMW());
  EXPECT_EQ(bag.nOfMW(), 1);
}

TEST_F(container_test, UseTestsNothingSoCallersMustCheckFirst) {
  container bag;
  // An empty bag still returns true and drops from 0 to -1, so the result cannot signal that
  // nothing was left.
  EXPECT_TRUE(bag.useHeal());
  EXPECT_TRUE(bag.useMW());
  EXPECT_EQ(bag.nOfHeal(), -1);
  EXPECT_EQ(bag.nOfMW(), -1);
}

TEST_F(container_test, DisplayWritesTheThreeBagLines) {
  container bag;
  bag.set(4, 0);
  // Takes no console: the fixture's service scope routes the text to con.
  bag.display();
  EXPECT_EQ(con.transcript(),
            "Your bag contains: \n"
            "Heal(HP+100): 4\n"
            "Magic Water (MP+80): 0\n");
}
