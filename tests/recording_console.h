#ifndef ARENA_TESTS_RECORDING_CONSOLE_H_
#define ARENA_TESTS_RECORDING_CONSOLE_H_

#include <deque>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/console.h"
#include "text/text_width.h"

// A console that plays typed input from a script and records everything the
// game writes, with "[clear]" and "[pause]\n" marking the screen controls in
// the one transcript; and, beside it, what the game tells the console of
// its questions and status screens, each where the transcript stood then.
class recording_console : public console {
 public:
  explicit recording_console(const std::string& typed = "") : in_(typed) {}

  std::ostream& out() override { return out_; }
  std::istream& in() override { return in_; }
  void clear() override { out_ << "[clear]"; }
  void pause() override { out_ << "[pause]\n"; }
  // The game's own widths, the same as every platform's console.
  int columnsOf(std::string_view text) const override { return textColumns(text); }

  // What the game told the console, and how much it had written by then.
  struct note {
    std::string what;  // "asks name", "asks job", ..., "status", "status ends".
    std::size_t at;
  };
  void asks(question asked) override {
    static constexpr const char* kAsked[] = {"name", "job", "command", "quitting"};
    notes_.push_back({std::string("asks ") + kAsked[static_cast<int>(asked)], written()});
  }
  void statusBegins(const status_figures& shown) override {
    // The names are the fighters' own for the call alone: the record keeps copies.
    status_figures kept = shown;
    kept.hero.name = names_.emplace_back(shown.hero.name);
    kept.opponent.name = names_.emplace_back(shown.opponent.name);
    figures_.push_back(kept);
    notes_.push_back({"status", written()});
  }
  void statusEnds() override { notes_.push_back({"status ends", written()}); }
  const std::vector<note>& notes() const { return notes_; }
  const std::vector<status_figures>& figures() const { return figures_; }

  // Replaces what is left to read.
  void type(const std::string& typed) {
    in_.clear();
    in_.str(typed);
  }
  std::string transcript() const { return out_.str(); }
  // Forgets what was written so far, so a test sees only what follows.
  void forget() { out_.str(""); }

 private:
  // How much was written so far, without copying it.
  std::size_t written() { return static_cast<std::size_t>(out_.tellp()); }

  std::istringstream in_;
  std::ostringstream out_;
  std::vector<note> notes_;
  std::vector<status_figures> figures_;
  std::deque<std::string> names_;  // What figures_' names view; a deque never moves them.
};

#endif  // ARENA_TESTS_RECORDING_CONSOLE_H_
