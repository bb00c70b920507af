#ifndef ARENA_GAME_STAGES_H_
#define ARENA_GAME_STAGES_H_

class console;
class random_source;

// Plays one whole game on the given console with the given chance: the name
// and job questions, the five stages and the ending. Returns the exit status,
// 0 on every ending, the end of input included.
int playGame(console& con, random_source& rng);

#endif  // ARENA_GAME_STAGES_H_
