#ifndef ARENA_GAME_STATUS_FIGURES_H_
#define ARENA_GAME_STATUS_FIGURES_H_

#include "game/room.h"

#include <string_view>

// One fighter's figures as the status screen shows them (a figure above 999
// as 999, as the frame draws it), for a console that says them in words.
struct fighter_figures {
  std::string_view name;  // As the game read it.
  int level = 0;
  int hp = 0;
  int hpMax = 0;
  int mp = 0;
  int mpMax = 0;
  int ap = 0;
  int dp = 0;
  int speed = 0;
  int exp = 0;
};

// What one status screen shows: the hero, the opponent and the hero's bag.
// Its names are the fighters' own, not copies, so that a console that has no
// use for them costs nothing: one that keeps them copies them.
struct status_figures {
  fighter_figures hero;
  fighter_figures opponent;
  int heal = 0;
  int magicWater = 0;
};

#endif  // ARENA_GAME_STATUS_FIGURES_H_
