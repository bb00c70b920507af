#include "game/seeded_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/stages.h"
#include "recording_console.h"

namespace {

std::vector<int> draws(seeded_random& chance, int count) {
  std::vector<int> drawn(static_cast<std::size_t>(count));
  std::generate(drawn.begin(), drawn.end(), [&chance] { return chance.draw(); });
  return drawn;
}

}  // namespace

// The numbers are std::mt19937's, shifted right by one, which the C++
// standard fixes for every platform; a restart k seeds seed ^ (k * 0x9E3779B9).
TEST(seeded_random_test, DrawsAndRestartsAreTheSameEverywhere) {
  const struct {
    std::uint32_t seed;
    std::vector<int> first;          // Three draws from the start.
    std::vector<int> afterRestart1;  // Two draws after the first restart.
    std::vector<int> afterRestart2;  // Two after the second.
  } kCases[] = {
      {0, {1178568022, 1273124119, 1535857466}, {798053910, 1785786425}, {1579967194, 1272745320}},
      {42, {804318771, 1710563033, 2041643438}, {1957897385, 1163182341}, {1785328653, 253684146}},
      {5489, {1749605806, 290934651, 1945173367}, {19869176, 226416247}, {2036425177, 1167593150}},
      {4294967295U,
       {209663185, 239673489, 1959327238},
       {27177904, 1944845253},
       {721459976, 2049610118}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.seed);
    seeded_random chance(c.seed);
    EXPECT_EQ(draws(chance, 3), c.first);
    chance.reseed();
    EXPECT_EQ(draws(chance, 2), c.afterRestart1);
    chance.draw();  // A restart does not depend on the draws before it.
    chance.reseed();
    EXPECT_EQ(draws(chance, 2), c.afterRestart2);
  }
}

TEST(seeded_random_test, TheTenThousandthDrawIsTheStandardsOwnCheck) {
  // The standard: the 10000th output of a default std::mt19937 (seed 5489) is 4123659995.
  seeded_random chance(5489);
  for (int i = 1; i < 10000; ++i) {
    chance.draw();
  }
  EXPECT_EQ(chance.draw(), static_cast<int>(4123659995U >> 1U));
}

TEST(seeded_random_test, TheSameSeedPlaysTheSameGameAndAnotherSeedAnother) {
  std::string typed = "Hero\n1\n";
  for (int i = 0; i < 200; ++i) {
    typed += "1\n2\n3\n4\n";
  }
  const auto play = [&typed](std::uint32_t seed) {
    recording_console con(typed);
    seeded_random chance(seed);
    playGame(con, chance);
    return con.transcript();
  };
  EXPECT_EQ(play(7), play(7));
  EXPECT_NE(play(7), play(8));
  EXPECT_NE(play(7).find("STAGE1"), std::string::npos);
}
