#include "game/stages.h"

#include <iomanip>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "game/answers.h"
#include "game/battle.h"
#include "game/console.h"
#include "game/services.h"
#include "game/swordsman.h"

namespace {

constexpr int kStages = 5;
constexpr int kHeroJob = 1;

// Empty when the input ends before the player has chosen the one job on offer.
std::unique_ptr<player> chooseHero(console& con, const std::string& typedName) {
  for (;;) {
    con.out() << "Please choose a job: 1 Swordsman, 2 Archer, 3 Mage" << std::endl;
    const std::optional<int> job = readNumber(con.in());
    if (!job) {
      return nullptr;
    }
    con.clear();
    if (*job == kHeroJob) {
      return std::make_unique<swordsman>(1, typedName);
    }
  }
}

void announceStage(console& con, int stage, int opponentLevel) {
  con.clear();
  con.out() << "STAGE" << stage << std::endl;
  con.out() << "Your opponent, a Level " << opponentLevel << " Swordsman." << std::endl;
  con.pause();
}

// Fights the stages in turn and returns how the last one fought ended.
BattleOutcome fightStages(console& con, player& hero) {
  int opponentLevel = 1;
  for (int stage = 1; stage <= kStages; ++stage) {
    announceStage(con, stage, opponentLevel);
    swordsman opponent(opponentLevel, "Warrior");
    hero.reFill();
    const BattleOutcome outcome = battle(hero, opponent);
    if (outcome != BattleOutcome::won) {
      return outcome;
    }
    opponentLevel += 2;
  }
  return BattleOutcome::won;
}

void showVictory(console& con, std::unique_ptr<player> hero) {
  hero.reset();
  con.clear();
  con.out() << "Congratulations! You defeated all opponents!!" << std::endl;
  con.pause();
}

void showDefeat(console& con, std::unique_ptr<player> hero) {
  con.clear();
  con.out() << std::endl;
  con.out() << std::setw(50) << "GAME OVER" << std::endl;
  hero.reset();
  con.pause();
}

}  // namespace

int playGame(console& con, random_source& rng) {
  const service_scope scope(con, rng);
  con.out() << "Please input player's name: ";
  const std::optional<std::string> typedName = readWord(con.in());
  if (!typedName) {
    return 0;
  }
  std::unique_ptr<player> hero = chooseHero(con, *typedName);
  if (!hero) {
    return 0;
  }
  switch (fightStages(con, *hero)) {
    case BattleOutcome::won: showVictory(con, std::move(hero)); break;
    case BattleOutcome::lost: showDefeat(con, std::move(hero)); break;
    case BattleOutcome::quit: break;
  }
  return 0;
}
