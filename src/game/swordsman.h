#ifndef ARENA_GAME_SWORDSMAN_H_
#define ARENA_GAME_SWORDSMAN_H_

#include "game/room.h"

#include <string>

#include "game/player.h"

// The one job: the hero and every opponent are swordsmen. Its statistics
// follow from the level it is created with; it adds no data of its own.
class swordsman : public player {
 public:
  swordsman(int level, std::string fighterName);

  // The bash: maybe a quick strike first, maybe evaded, maybe critical. Reseeds chance.
  bool attack(player& target) override;
  // The leap attack: costs specialatt_consume MP; false when MP is short.
  bool specialatt(player& target) override;
  void isLevelUp() override;

  // The opponent's turn: heal, leap, drink or bash, by fixed rules.
  void AI(player& target);

 private:
  // A hit of p / k before the cut to a whole number; draws k.
  double normalDamage(const player& target) const;
  // Returns the quick strike's experience bonus, 0 when none happened.
  double quickStrike(player& target);
  bool isEvaded(const player& target) const;
  void bash(player& target, double bonus);
  void levelUp();
  bool shouldHeal(const player& target) const;
};

#endif  // ARENA_GAME_SWORDSMAN_H_
