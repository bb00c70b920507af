#ifndef ARENA_GAME_GAME_RECORD_H_
#define ARENA_GAME_GAME_RECORD_H_

#include "game/room.h"

#include <string>

// How a whole game ended: the five stages won, the hero dead, a confirmed
// quit, or the end of the input.
enum class game_result { victory, defeat, quit, eof };

// What a finished game leaves for the hall of fame: the hero's name, how
// and where the game ended, the hero's state then, and the words that the
// game read, which with its seed play the same game again.
struct game_record {
  bool heroCreated = false;  // False when the game ended before the job was chosen.
  std::string name;          // The name as the game read it.
  game_result result = game_result::eof;
  int stage = 0;  // The stage fought last, 5 after a victory; 0 before the first.
  int level = 0;  // The hero's level at the end.
  int turns = 0;  // The turns that the hero's commands used, in all stages.
  int hp = 0;
  int mp = 0;
  // The words read, in order, each followed by one blank; cut when they
  // would pass answersLimit bytes, and then incomplete.
  std::string answers;
  bool answersComplete = true;
};

#endif  // ARENA_GAME_GAME_RECORD_H_
