/*
 * Keeps two plain item counts and prints them on the game's console. Taking from a count of 0
 * leaves -1, so useItem tests the count first.
 */
#include "game/container.h"

#include <ostream>

#include "game/console.h"
#include "game/services.h"
#include "game/text_line.h"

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
  // Needs a service_scope in force, since gameConsole aborts without one.
  std::ostream& out = gameConsole().out();
  (text_line() << "Your bag contains: ").writeTo(out);
  (text_line() << "Heal(HP+100): " << numOfHeal).writeTo(out);
  // The label says 80, though a Magic Water restores 100.
  (text_line() << "Magic Water (MP+80): " << numOfMW).writeTo(out);
}
