/*
 * Runs one fight as a loop of turns. Each turn asks for commands until one uses the turn, lets the
 * opponent act if it still lives, and then may restore some MP. The helpers hand a command_result
 * upward, so a refused action only brings the question back, and a quit leaves the fight at once.
 * The loop goes by the fighters' death flags, not their HP, so a death counts only once isDead has
 * set the flag.
 */
#include "game/battle.h"

#include <istream>
#include <optional>
#include <ostream>

#include "game/answers.h"
#include "game/console.h"
#include "game/constants.h"
#include "game/services.h"
#include "game/status_screen.h"
#include "game/swordsman.h"
#include "game/text_line.h"

namespace {

// What the player's command did to the turn.
enum class command_result { turnUsed, askAgain, quit };

command_result fromAction(bool turnUsed) {
  return turnUsed ? command_result::turnUsed : command_result::askAgain;
}

command_result confirmQuit(console& con) {
  text_line("Are you sure to exit? Y/N").writeTo(con.out());
  char answer = 0;
  con.asks(question::quitting);
  // A failed read, as at the end of input, counts as a yes.
  if (!(con.in() >> answer) || answer == 'Y' || answer == 'y') {
    return command_result::quit;
  }
  return command_result::askAgain;
}

enum class attack_kind { normal, special };

command_result strike(player& hero, swordsman& opponent, attack_kind kind) {
  const bool used =
      kind == attack_kind::special ? hero.specialatt(opponent) : hero.attack(opponent);
  hero.isLevelUp();
  // Sets the flag that battle tests after the command to decide whether the opponent still acts.
  opponent.isDead();
  return fromAction(used);
}

command_result act(int command, player& hero, swordsman& opponent, console& con) {
  switch (command) {
    case 0: return confirmQuit(con);
    case 1: return strike(hero, opponent, attack_kind::normal);
    case 2: return strike(hero, opponent, attack_kind::special);
    case 3: return fromAction(hero.useHeal());
    case 4: return fromAction(hero.useMW());
    // kNoChoice lands here too, so a mistyped word uses no turn.
    default: return command_result::askAgain;
  }
}

// Asks for commands until one uses the turn; quit also at the end of input.
command_result heroTurn(player& hero, swordsman& opponent) {
  console& con = gameConsole();
  for (;;) {
    showinfo(hero, opponent);
    text_line("Please give command: ").writeTo(con.out());
    text_line("1 Attack; 2 Special Attack; 3 Use Heal; 4 Use Magic Water; 0 Exit Game")
        .writeTo(con.out());
    con.asks(question::command);
    const std::optional<int> command = readNumber(con.in());
    if (!command) {
      return command_result::quit;
    }
    const command_result result = act(*command, hero, opponent, con);
    if (result != command_result::askAgain) {
      return result;
    }
  }
}

void regenerate(player& hero, swordsman& opponent) {
  // The whole amount must fit: with a maximum of 100, 85 becomes 95, and 95 then stays.
  if (hero.get_MP() + MP_autoResume <= hero.get_MPmax()) {
    hero.MPResume();
  }
  // The opponent's test uses half the amount, so it may end up to 5 above its maximum.
  if (opponent.get_MP() + MP_autoResume / 2 <= opponent.get_MPmax()) {
    opponent.MPResume();
  }
}

}  // namespace

BattleOutcome battle(player& hero, swordsman& opponent, int& turns) {
  while (!hero.death() && !opponent.death()) {
    if (heroTurn(hero, opponent) == command_result::quit) {
      return BattleOutcome::quit;
    }
    ++turns;
    if (!opponent.death()) {
      opponent.AI(hero);
    } else {
      text_line("YOU WIN").writeTo(gameConsole().out());
      hero.transfer(opponent);
    }
    if (hero.death()) {
      return BattleOutcome::lost;
    }
    // Runs after a winning turn too, so the MP left by a victory may include this gain.
    regenerate(hero, opponent);
  }
  return BattleOutcome::won;
}
