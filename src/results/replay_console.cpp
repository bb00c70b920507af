/*
 * Turns kept answers into a replay's input: "a b" is read as two lines.
 */
#include "results/replay_console.h"

#include <algorithm>

namespace {

std::string oneALine(std::string_view answers) {
  std::string lines(answers);
  std::replace(lines.begin(), lines.end(), ' ', '\n');
  // Empty answers stay empty, so the first read meets the end of input.
  if (!lines.empty()) {
    lines += '\n';
  }
  return lines;
}

}  // namespace

replay_console::replay_console(console& shown, std::string_view answers)
    : shown_(shown), in_(oneALine(answers)) {}
