#ifndef ARENA_TESTS_RECORDING_CONSOLE_H_
#define ARENA_TESTS_RECORDING_CONSOLE_H_

#include <sstream>
#include <string>
#include <string_view>

#include "game/console.h"
#include "text/text_width.h"

// A console that plays typed input from a script and records everything the
// game writes, with "[clear]" and "[pause]\n" marking the screen controls in
// the one transcript.
class recording_console : public console {
 public:
  explicit recording_console(const std::string& typed = "") : in_(typed) {}

  std::ostream& out() override { return out_; }
  std::istream& in() override { return in_; }
  void clear() override { out_ << "[clear]"; }
  void pause() override { out_ << "[pause]\n"; }
  // The game's own widths, the same as every platform's console.
  int columnsOf(std::string_view text) const override { return textColumns(text); }

  // Replaces what is left to read.
  void type(const std::string& typed) {
    in_.clear();
    in_.str(typed);
  }
  std::string transcript() const { return out_.str(); }
  // Forgets what was written so far, so a test sees only what follows.
  void forget() { out_.str(""); }

 private:
  std::istringstream in_;
  std::ostringstream out_;
};

#endif  // ARENA_TESTS_RECORDING_CONSOLE_H_
