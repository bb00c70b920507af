#ifndef ARENA_GAME_SERVICES_H_
#define ARENA_GAME_SERVICES_H_

#include "game/room.h"

class console;
class random_source;

// The console and the random source that the game uses right now: those of
// the innermost service_scope. Outside of one there are none.
console& gameConsole();
random_source& gameRandom();

// Installs a console and a random source for its lifetime and puts the
// previous ones back when it ends, so nothing leaks from one game to the next.
class service_scope {
 public:
  service_scope(console& con, random_source& rng);
  ~service_scope();

  service_scope(const service_scope&) = delete;
  service_scope& operator=(const service_scope&) = delete;

 private:
  console* previousConsole_;
  random_source* previousRandom_;
};

#endif  // ARENA_GAME_SERVICES_H_
