#ifndef ARENA_GAME_LOGGED_CONSOLE_H_
#define ARENA_GAME_LOGGED_CONSOLE_H_

#include "game/room.h"

#include <cstddef>
#include <istream>
#include <string_view>

#include "game/answer_log.h"
#include "game/console.h"

// A console that is another one, but for its input, which passes through an
// answer_log: what the game writes, clears, pauses and tells goes straight on.
class logged_console : public console {
 public:
  logged_console(console& shown, std::size_t answersLimit);

  std::ostream& out() override { return shown_.out(); }
  std::istream& in() override { return in_; }
  void clear() override { shown_.clear(); }
  void pause() override { shown_.pause(); }
  int columnsOf(std::string_view text) const override { return shown_.columnsOf(text); }
  void asks(question asked) override { shown_.asks(asked); }
  void statusBegins(const status_figures& shown) override { shown_.statusBegins(shown); }
  void statusEnds() override { shown_.statusEnds(); }

  answer_log& answers() { return log_; }

 private:
  console& shown_;
  answer_log log_;
  std::istream in_{&log_};
};

#endif  // ARENA_GAME_LOGGED_CONSOLE_H_
