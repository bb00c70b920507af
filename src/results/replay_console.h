#ifndef ARENA_RESULTS_REPLAY_CONSOLE_H_
#define ARENA_RESULTS_REPLAY_CONSOLE_H_

#include "results/room.h"

#include <sstream>
#include <string>
#include <string_view>

#include "game/console.h"

// A console that is another one, but for its input: the answers of a kept
// game, one word a line, and then the end of input. What the game writes,
// clears, pauses and tells goes to the console shown, so a replay is seen as the
// game was, and a pause waits for a key where the console waits for keys.
class replay_console : public console {
 public:
  // answers: the words of a kept game, one blank between two.
  replay_console(console& shown, std::string_view answers);

  std::ostream& out() override { return shown_.out(); }
  std::istream& in() override { return in_; }
  void clear() override { shown_.clear(); }
  void pause() override { shown_.pause(); }
  int columnsOf(std::string_view text) const override { return shown_.columnsOf(text); }
  void asks(question asked) override { shown_.asks(asked); }
  void statusBegins(const status_figures& shown) override { shown_.statusBegins(shown); }
  void statusEnds() override { shown_.statusEnds(); }

 private:
  console& shown_;
  std::istringstream in_;
};

#endif  // ARENA_RESULTS_REPLAY_CONSOLE_H_
