#include "game/lazy_mt19937.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

// Every output the same as the standard engine's, past the hand-over to it
// (the 228th) and past its own first and second twists (the 625th, the
// 1249th), from seeds at both ends of the range and between.
TEST(lazy_mt19937_test, GivesTheStandardEnginesOutputs) {
  for (const std::uint32_t seed : {0U, 1U, 5489U, 0x9E3779B9U, 0x80000000U, 0xFFFFFFFFU}) {
    SCOPED_TRACE(seed);
    lazy_mt19937 lazy(seed);
    std::mt19937 standard(seed);
    for (int output = 0; output < 1300; ++output) {
      ASSERT_EQ(lazy(), standard()) << "output " << output;
    }
  }
}

// A seeding starts over wherever the outputs stood: before any, inside the
// quick ones, at the hand-over and after it, and at the standard engine's twist.
TEST(lazy_mt19937_test, ASeedingStartsOverAfterAnyNumberOfOutputs) {
  for (const std::size_t before : {0U, 1U, 226U, 227U, 228U, 624U, 700U}) {
    SCOPED_TRACE("after " + std::to_string(before) + " outputs");
    lazy_mt19937 lazy(42);
    for (std::size_t i = 0; i < before; ++i) {
      lazy();
    }
    lazy.seed(7);
    std::mt19937 standard(7);
    for (int output = 0; output < 300; ++output) {
      ASSERT_EQ(lazy(), standard()) << "output " << output;
    }
  }
}
