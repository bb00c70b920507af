#include "game/seeded_random.h"

namespace {

// The golden ratio's 32 bits: restarts k and k + 1 get seeds far apart.
constexpr std::uint32_t kRestartStep = 0x9E3779B9U;

}  // namespace

seeded_random::seeded_random(std::uint32_t seed) : seed_(seed), engine_(seed) {}

void seeded_random::reseed() {
  ++reseeds_;
  engine_.seed(seed_ ^ (reseeds_ * kRestartStep));
}

int seeded_random::draw() { return static_cast<int>(engine_() >> 1U); }
