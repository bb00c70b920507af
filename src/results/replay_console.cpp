#include "results/replay_console.h"

namespace {

std::string oneALine(std::string_view answers) {
  std::string lines(answers);
  for (char& byte : lines) {
    if (byte == ' ') {
      byte = '\n';
    }
  }
  if (!lines.empty()) {
    lines += '\n';
  }
  return lines;
}

}  // namespace

replay_console::replay_console(console& shown, std::string_view answers)
    : shown_(shown), in_(oneALine(answers)) {}
