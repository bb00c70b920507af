#ifndef ARENA_GAME_RANDOM_SOURCE_H_
#define ARENA_GAME_RANDOM_SOURCE_H_

// Every chance decision of the game draws from here.
class random_source {
 public:
  virtual ~random_source() = default;

  // Restarts the sequence from the current calendar time.
  virtual void reseed() = 0;

  // One draw, a number from 0 to RAND_MAX; callers reduce it with %.
  virtual int draw() = 0;
};

#endif  // ARENA_GAME_RANDOM_SOURCE_H_
