#ifndef ARENA_GAME_STATUS_SCREEN_H_
#define ARENA_GAME_STATUS_SCREEN_H_

#include "game/room.h"

class player;

// Clears the screen and draws both fighters side by side in a 62-wide frame,
// then the first fighter's bag. Changes no fighter.
void showinfo(const player& first, const player& second);

#endif  // ARENA_GAME_STATUS_SCREEN_H_
