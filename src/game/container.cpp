#include "game/container.h"

#include <ostream>

#include "game/console.h"
#include "game/services.h"

container::container() { set(0, 0); }

void container::set(int heal, int magicWater) {
  numOfHeal = heal;
  numOfMW = magicWater;
}

bool container::useHeal() {
  --numOfHeal;
  return true;
}

bool container::useMW() {
  --numOfMW;
  return true;
}

void container::display() const {
  std::ostream& out = gameConsole().out();
  out << "Your bag contains: " << std::endl;
  out << "Heal(HP+100): " << numOfHeal << std::endl;
  // The label says 80, though a Magic Water restores 100.
  out << "Magic Water (MP+80): " << numOfMW << std::endl;
}
