/*
 * Applies the changes a fighter goes through outside its attacks: regaining points, spending
 * items, being declared dead and gaining a loser's items. Using an item checks the bag first, then
 * restores points, reports, takes the item out and pauses on the shared console.
 */
#include "player.h"

#include <ostream>

#include "console.h"
#include "constants.h"
#include "services.h"

namespace {

constexpr int kItemRestores = 100;

// Restores an item's 100 points to value without passing maximum.
void restore(int& value, int maximum) {
  value += kItemRestores;
  if (value > maximum) {
    value = maximum;
  }
}

void reportAndPause(const std::string& line) {
  console& con = gameConsole();
  con.out() << line << std::endl;
  con.pause();
}

}  // namespace

void player::MPResume() { MP += MP_autoResume; }

void player::reFill() {
  HP = HPmax;
  MP = MPmax;
}

// Announces and records a death rather than returning an answer; each further call at 0 HP or
// below announces it again. reFill does not clear playerdeath.
void player::isDead() {
  if (HP > 0) {
    return;
  }
  reportAndPause(name + " is Dead.");
  playerdeath = true;
}

// With an empty bag only the message appears and HP stays. At full HP the Heal is still spent.
bool player::useHeal() {
  if (bag.nOfHeal() <= 0) {
    reportAndPause("Sorry, you don't have heal to use.");
    return false;
  }
  restore(HP, HPmax);
  gameConsole().out() << name << " used Heal, HP increased by 100." << std::endl;
  bag.useHeal();
  gameConsole().pause();
  return true;
}

bool player::useMW() {
  if (bag.nOfMW() <= 0) {
    reportAndPause("Sorry, you don't have magic water to use.");
    return false;
  }
  restore(MP, MPmax);
  gameConsole().out() << name << " used Magic Water, MP increased by 100." << std::endl;
  bag.useMW();
  gameConsole().pause();
  return true;
}

void player::transfer(player& loser) {
  console& con = gameConsole();
  con.out() << name << " got" << loser.bag.nOfHeal() << " Heal, and " << loser.bag.nOfMW()
            << " Magic Water." << std::endl;
  con.pause();
  bag.set(bag.nOfHeal() + loser.bag.nOfHeal(), bag.nOfMW() + loser.bag.nOfMW());
}

void player::showRole() const {
  std::ostream& out = gameConsole().out();
  switch (role) {
    case RoleKind::sw: out << "Swordsman"; break;
    case RoleKind::ar: out << "Archer"; break;
    case RoleKind::mg: out << "Mage"; break;
  }
}
