/*
 * Works out a swordsman's statistics, attacks, level-ups and the opponent's choice of turn. attack
 * may land a quick strike, tests for evasion and hands the strike's experience to bash; specialatt
 * spends MP on a leap instead. Both lower the target's HP and raise the attacker's EXP without
 * testing for death or a new level: AI calls isDead after its attacks, and isLevelUp is a separate
 * call. Chance comes from the shared gameRandom, so reordering draws changes results.
 */
#include "game/swordsman.h"

#include <cmath>
#include <ostream>
#include <utility>

#include "game/console.h"
#include "game/constants.h"
#include "game/random_source.h"
#include "game/services.h"
#include "game/text_line.h"

namespace {

// A bash: a critical hit's factor, and the experience that damage earns.
constexpr double kCriticalFactor = 1.5;
constexpr double kExperienceFactor = 1.2;
// A leap attack: its damage from AP, and the experience that damage earns.
constexpr double kLeapFactor = 1.2;
constexpr double kLeapBonus = 20;
constexpr double kLeapExperienceFactor = 1.5;
// The opponent heals when its HP is below the threat times kHealBelow, a
// Heal would not pass its maximum by more than kHealRoom, and its HP is
// still above the threat times kHealAbove.
constexpr double kHealBelow = 1.5;
constexpr double kHealRoom = 1.1;
constexpr double kHealAbove = 0.5;

// The EXP at which isLevelUp raises a fighter of this level: 75, 300, 675 for levels 1 to 3. EXP
// is a running total, not reduced by levelling.
int levelThreshold(int level) { return 75 * level * level; }

// One draw reduced to 0 .. n-1.
int roll(int n) { return gameRandom().draw() % n; }

// Lowers HP by a damage, cutting toward zero; HP may go below 0.
void applyDamage(player& target, double damage) {
  target.HP = static_cast<int>(target.HP - damage);
}

void addExperience(player& fighter, double experience) {
  fighter.EXP = static_cast<int>(fighter.EXP + experience);
}

void reportGain(const player& fighter, double experience) {
  (text_line(fighter.name) << " obtained " << experience << " experience.")
      .writeTo(gameConsole().out());
}

// Adds growth to value without passing maximum.
void recover(int& value, int growth, int maximum) {
  value = value + growth > maximum ? maximum : value + growth;
}

}  // namespace

// Level 1 gives 150 HP, 75 MP and 25 each of AP, DP and speed. levelUp grows by other steps: a
// fighter raised to level 2 has an HPmax of 160, one created there 158.
swordsman::swordsman(int level, std::string fighterName) {
  LV = level;
  HPmax = 150 + 8 * (level - 1);
  HP = HPmax;
  MPmax = 75 + 2 * (level - 1);
  MP = MPmax;
  AP = 25 + 4 * (level - 1);
  DP = 25 + 4 * (level - 1);
  speed = 25 + 2 * (level - 1);
  EXP = levelThreshold(level);
  setName(std::move(fighterName));
  role = RoleKind::sw;
  playerdeath = false;
  bag.set(level, level);
}

// AP squared over the target's DP, times 5, over a k of 10 to 13: 25 against 25 gives 12.5 down to
// about 9.6. DP must be above 0, and callers cut the fraction.
double swordsman::normalDamage(const player& target) const {
  const double ratio = static_cast<double>(AP) / static_cast<double>(target.DP);
  double power = static_cast<double>(AP) * ratio;
  power = power * 5;
  const int k = roll(4) + 10;
  return power / k;
}

// The lead in speed is the chance in percent: 40 against 30 strikes on a roll of 0 to 9. The
// experience is returned, not added, so that bash reports one sum.
double swordsman::quickStrike(player& target) {
  if (speed <= target.speed || roll(100) >= speed - target.speed) {
    return 0;
  }
  const double damage = std::trunc(normalDamage(target));
  (text_line(name) << "'s quick strike hit " << target.name << ", " << target.name
                   << "'s HP decreased " << damage)
      .writeTo(gameConsole().out());
  applyDamage(target, damage);
  return std::trunc(kExperienceFactor * damage);
}

bool swordsman::isEvaded(const player& target) const {
  return speed < target.speed && roll(50) == 0;
}

void swordsman::bash(player& target, double bonus) {
  text_line report;
  double factor = 1.0;
  // Rolls 0 to 10 pass: 11 chances in 100.
  if (roll(100) <= 10) {
    report << "Critical attack: ";
    factor = kCriticalFactor;
  }
  // The factor goes in before the cut, so a critical hit stays a whole number.
  const double damage = std::trunc(normalDamage(target) * factor);
  report << name << " uses bash, " << target.name << "'s HP decreases " << damage;
  report.writeTo(gameConsole().out());
  const double experience = std::trunc(kExperienceFactor * damage + bonus);
  applyDamage(target, damage);
  reportGain(*this, experience);
  addExperience(*this, experience);
}

bool swordsman::attack(player& target) {
  gameRandom().reseed();
  // Comes before the evasion test, so its damage stands even when the bash is evaded; the bonus
  // then goes uncredited.
  const double bonus = quickStrike(target);
  if (isEvaded(target)) {
    (text_line(name) << "'s attack has been evaded by " << target.name)
        .writeTo(gameConsole().out());
    gameConsole().pause();
    return true;
  }
  bash(target, bonus);
  gameConsole().pause();
  return true;
}

bool swordsman::specialatt(player& target) {
  console& con = gameConsole();
  if (MP < specialatt_consume) {
    text_line("You don't have enough magic points!").writeTo(con.out());
    con.pause();
    return false;
  }
  // Paid before the evasion roll, so an evaded leap costs its MP too.
  MP -= specialatt_consume;
  if (roll(100) <= 10) {
    (text_line(name) << "'s leap attack has been evaded by " << target.name).writeTo(con.out());
    con.pause();
    return true;
  }
  // The target's DP plays no part: 25 AP gives 50 damage and 75 experience.
  const double damage = std::trunc(AP * kLeapFactor + kLeapBonus);
  const double experience = std::trunc(kLeapExperienceFactor * damage);
  (text_line(name) << " uses leap attack, " << target.name << "'s HP decreases " << damage)
      .writeTo(con.out());
  reportGain(*this, experience);
  applyDamage(target, damage);
  addExperience(*this, experience);
  con.pause();
  return true;
}

void swordsman::levelUp() {
  ++LV;
  AP += 4;
  DP += 5;
  // LV is already the new level here: reaching 2 adds 10, reaching 3 adds 20.
  const int hpGrowth = 10 * (LV - 1);
  HPmax += hpGrowth;
  MPmax += 10;
  speed += 3;
  recover(HP, 20, HPmax);
  recover(MP, 35, MPmax);

  console& con = gameConsole();
  std::ostream& out = con.out();
  (text_line(name) << " Level UP!").writeTo(out);
  (text_line("HP improved ") << hpGrowth << " points to " << HPmax).writeTo(out);
  (text_line("MP improved 10 points to ") << MPmax).writeTo(out);
  (text_line("Speed improved 3 points to ") << speed).writeTo(out);
  (text_line("AP improved 4 points to ") << AP).writeTo(out);
  (text_line("DP improved 5 points to ") << DP).writeTo(out);
  (text_line("HP has recovered to ") << HP).writeTo(out);
  (text_line("MP has recovered to ") << MP).writeTo(out);
  con.pause();
}

void swordsman::isLevelUp() {
  if (EXP < levelThreshold(LV)) {
    return;
  }
  levelUp();
  // Through the virtual slot again: enough experience may earn the next level too.
  isLevelUp();
}

bool swordsman::shouldHeal(const player& target) const {
  // With 25 AP against 25 DP the threat is 25: at an HPmax of 150, a fighter holding a Heal uses
  // it from 13 to 36 HP.
  const double threat = target.AP * (static_cast<double>(target.AP) / static_cast<double>(DP));
  return HP < static_cast<int>(threat * kHealBelow) && HPmax * kHealRoom >= HP + 100 &&
         bag.nOfHeal() > 0 && HP > static_cast<int>(threat * kHealAbove);
}

void swordsman::AI(player& target) {
  if (shouldHeal(target)) {
    useHeal();
    return;
  }
  if (MP >= specialatt_consume && roll(100) + 1 <= 60) {
    specialatt(target);
    target.isDead();
    return;
  }
  // Drinks only when the next automatic MP gain would still leave the leap out of reach; otherwise
  // it bashes meanwhile.
  if (MP < specialatt_consume && bag.nOfMW() != 0 && MP + MP_autoResume < specialatt_consume) {
    useMW();
    return;
  }
  attack(target);
  target.isDead();
}
