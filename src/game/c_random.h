#ifndef ARENA_GAME_C_RANDOM_H_
#define ARENA_GAME_C_RANDOM_H_

#include "game/room.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "game/random_source.h"

// The C library's generator: std::srand at each restart from a clock
// reading, and std::rand. The chance of an unseeded game; the rules never
// read the clock themselves. Each reading is kept, so that the same C
// library's rand, restarted from the same readings, draws the same game
// again (a replay, which reads them in place of the clock).
class c_random : public random_source {
 public:
  // The calendar time in seconds, as srand takes it; std::time in a game.
  using clock = std::function<std::uint32_t()>;

  // The most readings kept: a game with more restarts than this keeps no
  // replay (none comes near: a restart is a normal attack).
  static constexpr std::size_t kReadingsLimit = 4096;

  explicit c_random(clock readings);

  void reseed() override;
  int draw() override;

  // The readings of the restarts so far, in order, and whether those are
  // all of them.
  const std::vector<std::uint32_t>& readings() const { return readings_; }
  bool readingsComplete() const { return readingsComplete_; }

  // The C library whose rand this is, as "glibc 2.36": a replay that
  // another one draws may differ.
  static std::string_view generator();

 private:
  clock clock_;
  std::vector<std::uint32_t> readings_;
  bool readingsComplete_ = true;
};

// The clock of a game: std::time, as srand takes it.
std::uint32_t calendarSeconds();

#endif  // ARENA_GAME_C_RANDOM_H_
