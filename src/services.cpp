/*
 * Hands out the game's console and random source: the installed pair, or else real ones made at
 * first use. A service_scope installs a pair and its destructor puts the previous one back, so
 * scopes nest and must end in reverse order.
 */
#include "services.h"

#include <iostream>

#include "c_random.h"
#include "terminal_console.h"

namespace {

console& realConsole() {
  static terminal_console real(std::cin, std::cout);
  return real;
}

random_source& realRandom() {
  static c_random real;
  return real;
}

// The only mutable globals of the game: which console and random source it uses.
console* installedConsole = nullptr;
random_source* installedRandom = nullptr;

}  // namespace

console& gameConsole() { return installedConsole != nullptr ? *installedConsole : realConsole(); }

random_source& gameRandom() { return installedRandom != nullptr ? *installedRandom : realRandom(); }

service_scope::service_scope(console& con, random_source& rng)
    : previousConsole_(installedConsole), previousRandom_(installedRandom) {
  // Only addresses are kept: both objects must outlive the scope.
  installedConsole = &con;
  installedRandom = &rng;
}

service_scope::~service_scope() {
  installedConsole = previousConsole_;
  installedRandom = previousRandom_;
}
