#ifndef ARENA_GAME_LAZY_MT19937_H_
#define ARENA_GAME_LAZY_MT19937_H_

#include "game/room.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>

// std::mt19937's outputs, for a game that seeds its engine again and again
// and draws only a few numbers after each seeding. The standard engine works
// out all of its 624 words of state at the seeding and twists all of them at
// the first draw; yet each of the first 227 outputs after a seeding needs
// only three of those words, as the seeding left them. Here the seeding goes
// only as far as the outputs drawn need, and only their words are twisted;
// from the 228th output on, the standard engine itself takes over, seeded
// alike.
class lazy_mt19937 {
 public:
  explicit lazy_mt19937(std::uint32_t value) { seed(value); }

  // As std::mt19937's seed: the outputs start again from the seeding's own.
  void seed(std::uint32_t value);
  // The next output, the very one std::mt19937 seeded alike would give.
  std::uint32_t operator()();

 private:
  static constexpr std::size_t kWords = 624;  // std::mt19937's state.
  static constexpr std::size_t kShift = 397;  // The twist's distance.
  static constexpr std::size_t kQuick = 227;  // Outputs that need no twisted word.

  std::uint32_t quickOutput(std::size_t index);

  std::uint32_t seed_ = 0;
  std::array<std::uint32_t, kWords> words_{};  // The seeding's words, up to seeded_.
  std::size_t seeded_ = 0;
  std::size_t drawn_ = 0;               // Outputs drawn since the seeding.
  std::optional<std::mt19937> engine_;  // From output kQuick on.
};

#endif  // ARENA_GAME_LAZY_MT19937_H_
