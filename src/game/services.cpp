#include "game/services.h"

#include <cstdlib>

namespace {

// The only mutable globals of the game: which console and random source it uses.
console* installedConsole = nullptr;
random_source* installedRandom = nullptr;

}  // namespace

console& gameConsole() {
  if (installedConsole == nullptr) {
    std::abort();  // A fault of the program: the game runs only inside a service_scope.
  }
  return *installedConsole;
}

random_source& gameRandom() {
  if (installedRandom == nullptr) {
    std::abort();  // A fault of the program: the game runs only inside a service_scope.
  }
  return *installedRandom;
}

service_scope::service_scope(console& con, random_source& rng)
    : previousConsole_(installedConsole), previousRandom_(installedRandom) {
  installedConsole = &con;
  installedRandom = &rng;
}

service_scope::~service_scope() {
  installedConsole = previousConsole_;
  installedRandom = previousRandom_;
}
