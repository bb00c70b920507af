#ifndef ARENA_TESTS_RECORDING_CONSOLE_H_
#define ARENA_TESTS_RECORDING_CONSOLE_H_

#include <sstream>
#include <string>
#include <string_view>

#include "game/console.h"
#include "text/utf8.h"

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
  int columnsOf(std::string_view text) const override { return ::columnsOf(text, standInColumns); }

  // Replaces what is left to read.
  void type(const std::string& typed) {
    in_.clear();
    in_.str(typed);
  }
  std::string transcript() const { return out_.str(); }
  // Forgets what was written so far, so a test sees only what follows.
  void forget() { out_.str(""); }

 private:
  // A stand-in for a terminal's widths, enough for the names the tests use:
  // CJK ideographs take 2 columns, combining diacritical marks none.
  static int standInColumns(char32_t code) {
    if (code >= 0x4e00 && code <= 0x9fff) {
      return 2;
    }
    return code >= 0x300 && code <= 0x36f ? 0 : 1;
  }

  std::istringstream in_;
  std::ostringstream out_;
};

#endif  // ARENA_TESTS_RECORDING_CONSOLE_H_
