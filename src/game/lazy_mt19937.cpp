#include "game/lazy_mt19937.h"

namespace {

// std::mt19937's parameters, as the C++ standard fixes them.
constexpr std::uint32_t kInitialisation = 1812433253U;
constexpr std::uint32_t kUpperBit = 0x80000000U;
constexpr std::uint32_t kTwist = 0x9908b0dfU;

std::uint32_t tempered(std::uint32_t word) {
  word ^= word >> 11U;
  word ^= (word << 7U) & 0x9d2c5680U;
  word ^= (word << 15U) & 0xefc60000U;
  return word ^ (word >> 18U);
}

}  // namespace

void lazy_mt19937::seed(std::uint32_t value) {
  seed_ = value;
  words_[0] = value;
  seeded_ = 1;
  drawn_ = 0;
  engine_.reset();
}

std::uint32_t lazy_mt19937::operator()() {
  if (drawn_ < kQuick) {
    return quickOutput(drawn_++);
  }
  if (!engine_) {
    engine_.emplace(seed_);
    engine_->discard(kQuick);
  }
  // Its outputs are 32 bits wide, in a type that may be wider.
  return static_cast<std::uint32_t>((*engine_)());
}

// Output index (below kQuick) twists word index with the next one and with
// the word kShift further on, all three still as the seeding left them.
std::uint32_t lazy_mt19937::quickOutput(std::size_t index) {
  for (; seeded_ <= index + kShift; ++seeded_) {
    const std::uint32_t previous = words_[seeded_ - 1];
    words_[seeded_] =
        kInitialisation * (previous ^ (previous >> 30U)) + static_cast<std::uint32_t>(seeded_);
  }
  const std::uint32_t joined = (words_[index] & kUpperBit) | (words_[index + 1] & ~kUpperBit);
  const std::uint32_t twisted =
      words_[index + kShift] ^ (joined >> 1U) ^ ((joined & 1U) != 0 ? kTwist : 0U);
  return tempered(twisted);
}
