#ifndef ARENA_GAME_CONSTANTS_H_
#define ARENA_GAME_CONSTANTS_H_

#include "game/room.h"

// The magic points that a special attack needs and costs.
inline constexpr int specialatt_consume = 40;

// The magic points that MPResume adds at the end of a turn.
inline constexpr int MP_autoResume = 10;

#endif  // ARENA_GAME_CONSTANTS_H_
