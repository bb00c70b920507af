#ifndef ARENA_GAME_PLAYER_H_
#define ARENA_GAME_PLAYER_H_

#include "game/room.h"

#include <string>

#include "game/container.h"
#include "game/role_kind.h"

// The base of every fighter. Its statistics are public because the other
// fighter's attacks and the status screen read and write them directly.
// Statistics are never clamped unless an operation says so: HP may go below 0.
class player {
 public:
  player() = default;
  player(const player&) = delete;
  player& operator=(const player&) = delete;

  // The job's operations. attack and specialatt return whether the turn was
  // used: attack always, specialatt not when refused for want of MP.
  virtual bool attack(player& target) = 0;
  virtual bool specialatt(player& target) = 0;
  // Applies every level-up that EXP has earned, reporting each.
  virtual void isLevelUp() = 0;
  virtual ~player() = default;

  // Adds MP_autoResume to MP with no cap; the battle decides when to call it.
  void MPResume();
  // HP and MP back to their maxima before a stage; nothing else changes.
  void reFill();
  bool death() const { return playerdeath; }
  // At HP 0 or below: reports the death, pauses and sets the death flag.
  void isDead();
  int get_MP() const { return MP; }
  int get_MPmax() const { return MPmax; }

  // Item use: false (with a refusal and a pause) when the bag has none left.
  bool useHeal();
  bool useMW();
  // Takes over the loser's items, reporting them.
  void transfer(player& loser);

  // Writes the job name, taking whatever field width the caller has set.
  void showRole() const;

  // Gives the fighter its name and measures it once, on the game's console:
  // a name keeps its columns for the whole game, so the status screen pads it
  // by them and no screen measures it again. A name is changed only here.
  void setName(std::string newName);
  // The columns that name takes as the game's console shows it.
  int nameColumns() const { return nameColumns_; }

  // The job's constructor sets each of these before the fighter is used.
  int HP = 0;
  int HPmax = 0;
  int MP = 0;
  int MPmax = 0;
  int AP = 0;
  int DP = 0;
  int speed = 0;
  int EXP = 0;
  int LV = 0;
  std::string name;
  RoleKind role = RoleKind::sw;
  container bag;
  bool playerdeath = false;  // Set by the first death check that finds HP at 0 or below.

 private:
  int nameColumns_ = 0;  // Of name, as setName measured it.
};

#endif  // ARENA_GAME_PLAYER_H_
