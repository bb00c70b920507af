/*
 * Carries out what fighters share whatever their job: item use, the death check, taking over a
 * bag, and naming. Both kinds of item run through useItem: an item_kind says which count to test
 * and lower, and the caller passes the points to raise with their maximum. Messages go to the
 * console that a service_scope installed, so the operations that report need one in force.
 */
#include "game/player.h"

#include <ostream>
#include <utility>

#include "game/console.h"
#include "game/constants.h"
#include "game/services.h"
#include "game/text_line.h"

namespace {

constexpr int kItemRestores = 100;

// What tells one kind of item from the other.
struct item_kind {
  // Pointers to container's members let one function serve both counts.
  int (container::*count)() const;
  bool (container::*takeOne)();
  const char* refusal;
  const char* report;  // Follows the user's name.
};

constexpr item_kind kHeal{&container::nOfHeal, &container::useHeal,
                          "Sorry, you don't have heal to use.", " used Heal, HP increased by 100."};
constexpr item_kind kMagicWater{&container::nOfMW, &container::useMW,
                                "Sorry, you don't have magic water to use.",
                                " used Magic Water, MP increased by 100."};

void reportAndPause(const std::string& line) {
  console& con = gameConsole();
  text_line(line).writeTo(con.out());
  con.pause();
}

// Restores 100 points, up to their maximum; false when the bag has none left.
// The report names 100 even when the maximum made the gain smaller.
// cppcheck-suppress constParameter ; takeOne, a non-const member, changes the bag.
bool useItem(const std::string& userName, container& bag, const item_kind& kind, int& points,
             int maximum) {
  // Tested first, because takeOne would lower an empty count to -1.
  if ((bag.*kind.count)() <= 0) {
    reportAndPause(kind.refusal);
    return false;
  }
  points += kItemRestores;
  // 180 of 200 becomes 280, then 200. At the maximum nothing is gained, yet the item and the turn
  // are spent.
  if (points > maximum) {
    points = maximum;
  }
  (text_line(userName) << kind.report).writeTo(gameConsole().out());
  (bag.*kind.takeOne)();
  gameConsole().pause();
  return true;
}

}  // namespace

void player::MPResume() { MP += MP_autoResume; }

void player::reFill() {
  HP = HPmax;
  MP = MPmax;
}

// The flag is not tested, so a further call at HP 0 or below reports and pauses again.
void player::isDead() {
  if (HP > 0) {
    return;
  }
  reportAndPause(name + " is Dead.");
  playerdeath = true;
}

bool player::useHeal() { return useItem(name, bag, kHeal, HP, HPmax); }

bool player::useMW() { return useItem(name, bag, kMagicWater, MP, MPmax); }

void player::transfer(player& loser) {
  console& con = gameConsole();
  (text_line(name) << " got" << loser.bag.nOfHeal() << " Heal, and " << loser.bag.nOfMW()
                   << " Magic Water.")
      .writeTo(con.out());
  con.pause();
  // The loser's bag keeps its counts, so a second call would add them again.
  bag.set(bag.nOfHeal() + loser.bag.nOfHeal(), bag.nOfMW() + loser.bag.nOfMW());
}

void player::setName(std::string newName) {
  name = std::move(newName);
  nameColumns_ = gameConsole().columnsOf(name);
}

void player::showRole() const {
  std::ostream& out = gameConsole().out();
  // Each job is a single insertion, since a field width applies to the next output only.
  switch (role) {
    case RoleKind::sw: out << "Swordsman"; break;
    case RoleKind::ar: out << "Archer"; break;
    case RoleKind::mg: out << "Mage"; break;
  }
}
