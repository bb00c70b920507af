#include "game/c_random.h"

#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The draws of a game's chance: a few before any restart, then a few after
// each restart.
std::vector<int> drawsOf(c_random& chance, std::size_t restarts) {
  std::vector<int> draws;
  for (std::size_t restart = 0; restart <= restarts; ++restart) {
    if (restart > 0) {
      chance.reseed();
    }
    for (int i = 0; i < 3; ++i) {
      draws.push_back(chance.draw());
    }
  }
  return draws;
}

}  // namespace

// Each restart takes one clock reading, kept in order, and restarts the C
// library's own rand from it; the same readings, read back in place of the
// clock, draw the same game, even after other draws of the program's.
TEST(c_random_test, TheSameClockReadingsDrawTheSameGame) {
  const std::vector<std::uint32_t> clock = {1766140800, 1766140800, 1766140801, 7};
  std::size_t next = 0;
  c_random played([&] { return clock[next++]; });
  const std::vector<int> draws = drawsOf(played, clock.size());
  EXPECT_EQ(played.readings(), clock);
  EXPECT_TRUE(played.readingsComplete());

  // What the C library itself draws from those readings.
  std::vector<int> expected;
  std::srand(1U);
  for (std::size_t restart = 0; restart <= clock.size(); ++restart) {
    if (restart > 0) {
      std::srand(clock[restart - 1]);
    }
    for (int i = 0; i < 3; ++i) {
      expected.push_back(std::rand());
    }
  }
  EXPECT_EQ(draws, expected);

  static_cast<void>(std::rand());  // The program drew before the replay.
  next = 0;
  c_random replayed([&] { return clock[next++]; });
  EXPECT_EQ(drawsOf(replayed, clock.size()), draws);

  // Other readings draw another game.
  c_random other([] { return 1766140802U; });
  EXPECT_NE(drawsOf(other, clock.size()), draws);
}

// A game keeps its readings up to the limit, and then says that they are
// not all there; one restart fewer keeps them all.
TEST(c_random_test, ReadingsPastTheLimitAreNotKept) {
  for (const std::size_t restarts : {c_random::kReadingsLimit, c_random::kReadingsLimit + 1}) {
    SCOPED_TRACE(restarts);
    std::uint32_t now = 100;
    c_random chance([&] { return now++; });
    for (std::size_t i = 0; i < restarts; ++i) {
      chance.reseed();
    }
    EXPECT_EQ(chance.readings().size(), c_random::kReadingsLimit);
    EXPECT_EQ(chance.readings().back(), 100 + c_random::kReadingsLimit - 1);
    EXPECT_EQ(chance.readingsComplete(), restarts == c_random::kReadingsLimit);
  }
}

// The generator is named after the C library that the program runs with,
// so that a replay where another one draws can say that it may differ: on
// glibc, the release that the library itself reports, as major.minor; on
// Windows, a runtime that is loaded. Whatever the library, the name stands
// in a kept line as it is (printable ASCII, with neither a tab nor a
// backslash to escape) and is short.
TEST(c_random_test, TheGeneratorNamesTheCLibraryThatTheProgramRunsWith) {
  const std::string_view name = c_random::generator();
  ASSERT_FALSE(name.empty());
  EXPECT_LE(name.size(), 32U) << name;
  for (const char c : name) {
    EXPECT_TRUE(c >= ' ' && c <= '~' && c != '\\') << name;
  }
#if defined(__GLIBC__)
  // "2.36", or "2.36.1" for a point release, which draws as 2.36 does.
  const std::string release = gnu_get_libc_version();
  const std::size_t minor = release.find('.');
  ASSERT_NE(minor, std::string::npos) << release;
  EXPECT_EQ(name, "glibc " + release.substr(0, release.find('.', minor + 1)));
#elif defined(_WIN32)
  EXPECT_NE(GetModuleHandleA(name == "ucrt" ? "ucrtbase.dll" : "msvcrt.dll"), nullptr) << name;
#endif
}
