#include "game/c_random.h"

#include <cstdlib>
#include <ctime>

void c_random::reseed() { std::srand(static_cast<unsigned>(std::time(nullptr))); }

int c_random::draw() { return std::rand(); }
