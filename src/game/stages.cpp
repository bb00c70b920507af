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
#include "game/text_line.h"

namespace {

constexpr int kStages = 5;
constexpr int kHeroJob = 1;

// Empty when the input ends before the player has chosen the one job on offer.
std::unique_ptr<player> chooseHero(const std::string& typedName) {
  console& con = gameConsole();
  for (;;) {
    text_line("Please choose a job: 1 Swordsman, 2 Archer, 3 Mage").writeTo(con.out());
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

void announceStage(int stage, int opponentLevel) {
  console& con = gameConsole();
  con.clear();
  (text_line("STAGE") << stage).writeTo(con.out());
  (text_line("Your opponent, a Level ") << opponentLevel << " Swordsman.").writeTo(con.out());
  con.pause();
}

// Fights the stages in turn and returns how the last one fought ended.
BattleOutcome fightStages(player& hero) {
  int opponentLevel = 1;
  for (int stage = 1; stage <= kStages; ++stage) {
    announceStage(stage, opponentLevel);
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

void showVictory(std::unique_ptr<player> hero) {
  console& con = gameConsole();
  hero.reset();
  con.clear();
  text_line("Congratulations! You defeated all opponents!!").writeTo(con.out());
  con.pause();
}

void showDefeat(std::unique_ptr<player> hero) {
  console& con = gameConsole();
  con.clear();
  con.out() << std::endl;
  con.out() << std::setw(50) << "GAME OVER" << std::endl;
  hero.reset();
  con.pause();
}

}  // namespace

void playGame(console& con, random_source& rng) {
  const service_scope scope(con, rng);
  gameConsole().out() << "Please input player's name: ";
  const std::optional<std::string> typedName = readWord(gameConsole().in());
  if (!typedName) {
    return;
  }
  std::unique_ptr<player> hero = chooseHero(*typedName);
  if (!hero) {
    return;
  }
  switch (fightStages(*hero)) {
    case BattleOutcome::won: showVictory(std::move(hero)); break;
    case BattleOutcome::lost: showDefeat(std::move(hero)); break;
    case BattleOutcome::quit: break;
  }
}
