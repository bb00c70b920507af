#ifndef ARENA_GAME_BATTLE_H_
#define ARENA_GAME_BATTLE_H_

#include "game/room.h"

class player;
class swordsman;

// How a stage's battle ended.
enum class BattleOutcome { won, lost, quit };

// Fights one stage, turn by turn, adding one to turns for each turn that
// the hero's command used. Returns quit also when the input ends, so that
// the game stops there as after a confirmed quit.
BattleOutcome battle(player& hero, swordsman& opponent, int& turns);

#endif  // ARENA_GAME_BATTLE_H_
