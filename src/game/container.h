#ifndef ARENA_GAME_CONTAINER_H_
#define ARENA_GAME_CONTAINER_H_

#include "game/room.h"

// A fighter's bag: how many Heal and Magic Water items it carries.
// The counting operations test nothing; callers check a count before using it.
class container {
 public:
  container();

  void set(int heal, int magicWater);
  int nOfHeal() const { return numOfHeal; }
  int nOfMW() const { return numOfMW; }

  // Removes one item; always true, even on an empty count.
  bool useHeal();
  bool useMW();

  // Writes the three bag lines of the status screen.
  void display() const;

 private:
  int numOfHeal = 0;  // Heal items: +100 HP each.
  int numOfMW = 0;    // Magic Water items: +100 MP each.
};

#endif  // ARENA_GAME_CONTAINER_H_
