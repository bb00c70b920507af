#ifndef ARENA_GAME_STAGES_H_
#define ARENA_GAME_STAGES_H_

class console;
class random_source;

// Plays one whole game on the given console with the given chance: the name
// and job questions, the five stages and the ending, or as much of it as the
// input lasts. The console and the chance serve the whole game through the
// locator (services.h), which this installs.
void playGame(console& con, random_source& rng);

#endif  // ARENA_GAME_STAGES_H_
