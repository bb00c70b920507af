/*
 * Plays a whole game, from the name prompt to the ending screen, and returns a record of it.
 * playGame installs a console that logs the answers, has the hero chosen, and sends that one hero
 * through the stages, each against a new opponent. Ended input, a defeat or a quit stops the game
 * early. The record is finished before the ending screen, which takes over the hero and destroys
 * it.
 */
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
#include "game/logged_console.h"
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
    con.asks(question::job);
    const std::optional<int> job = readNumber(con.in());
    if (!job) {
      return nullptr;
    }
    con.clear();
    // Other numbers, and kNoChoice for a word that is no number, ask again on a cleared screen.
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

// Fights the stages in turn and returns how the last one fought ended,
// noting in the record the stage reached and the turns played.
BattleOutcome fightStages(player& hero, game_record& record) {
  // Rises by 2 after each win, so stages 1 to 5 meet levels 1, 3, 5, 7 and 9.
  int opponentLevel = 1;
  for (int stage = 1; stage <= kStages; ++stage) {
    record.stage = stage;
    announceStage(stage, opponentLevel);
    swordsman opponent(opponentLevel, "Warrior");
    // Restores only HP and MP; the bag, LV and EXP carry over between stages.
    hero.reFill();
    const BattleOutcome outcome = battle(hero, opponent, record.turns);
    if (outcome != BattleOutcome::won) {
      return outcome;
    }
    opponentLevel += 2;
  }
  return BattleOutcome::won;
}

// battle returns quit both for a confirmed exit and for ended input, and inputEnded tells them
// apart. A victory or defeat on the last word of the input stays what it is.
game_result resultOf(BattleOutcome outcome, bool inputEnded) {
  switch (outcome) {
    case BattleOutcome::won: return game_result::victory;
    case BattleOutcome::lost: return game_result::defeat;
    case BattleOutcome::quit: break;
  }
  return inputEnded ? game_result::eof : game_result::quit;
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
  // Right-aligned by default: 41 blanks come before the 9 characters.
  con.out() << std::setw(50) << "GAME OVER" << std::endl;
  hero.reset();
  con.pause();
}

}  // namespace

game_record playGame(console& con, random_source& rng) {
  logged_console logged(con, kAnswersLimit);
  // Declared after logged, so it ends first and the previous console is back before logged is
  // destroyed.
  const service_scope scope(logged, rng);
  game_record record;
  const auto noteAnswers = [&record, &logged] {
    record.answers = logged.answers().words();
    record.answersComplete = logged.answers().complete();
  };
  gameConsole().out() << "Please input player's name: ";
  gameConsole().asks(question::name);
  const std::optional<std::string> typedName = readWord(gameConsole().in());
  if (!typedName) {
    // The record's defaults already fit: result eof, no hero created, stage 0.
    return record;
  }
  record.name = *typedName;
  std::unique_ptr<player> hero = chooseHero(*typedName);
  if (!hero) {
    noteAnswers();
    return record;
  }
  record.heroCreated = true;
  const BattleOutcome outcome = fightStages(*hero, record);
  record.result = resultOf(outcome, gameConsole().in().eof());
  // The hero's figures must be read before the moves below, which leave this pointer null.
  record.level = hero->LV;
  record.hp = hero->HP;
  record.mp = hero->MP;
  noteAnswers();
  switch (outcome) {
    case BattleOutcome::won: showVictory(std::move(hero)); break;
    case BattleOutcome::lost: showDefeat(std::move(hero)); break;
    case BattleOutcome::quit: break;
  }
  return record;
}
