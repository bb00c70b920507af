#ifndef ARENA_GAME_STAGES_H_
#define ARENA_GAME_STAGES_H_

#include "game/room.h"

#include <cstddef>

#include "game/game_record.h"

class console;
class random_source;

// The most bytes of words that a game's record keeps (see game_record).
inline constexpr std::size_t kAnswersLimit = std::size_t{6} * 1024;

// Plays one whole game on the given console with the given chance: the name
// and job questions, the five stages and the ending, or as much of it as the
// input lasts. The console and the chance serve the whole game through the
// locator (services.h), which this installs. Returns the game's record.
game_record playGame(console& con, random_source& rng);

#endif  // ARENA_GAME_STAGES_H_
