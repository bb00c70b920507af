#include "command_line.h"

#include <string_view>

command_request readCommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      return command_request::help;
    }
    if (argument == "--version") {
      return command_request::version;
    }
  }
  return command_request::play;
}

std::string usageText() {
  return "Usage: arena [--help | --version]\n"
         "\n"
         "A turn-based battle game for the text console. Name your fighter, choose the\n"
         "Swordsman (1), and beat five opponents of levels 1, 3, 5, 7 and 9.\n"
         "\n"
         "Each turn shows both fighters and asks for a command; then the opponent acts\n"
         "and both may regain 10 MP:\n"
         "  1  attack: a bash; a faster fighter may strike first, any bash may be critical\n"
         "  2  special attack: a leap attack for 40 MP\n"
         "  3  use a Heal: +100 HP\n"
         "  4  use a Magic Water: +100 MP\n"
         "  0  exit the game, after Y or y\n"
         "\n"
         "Answers are words; a word longer than 256 bytes is cut to that length.\n"
         "Input can be piped: printf 'Hero\\n1\\n0\\ny\\n' | arena\n"
         "Any other argument is ignored.\n"
         "\n"
         "Exit status: 0 for every ending of the game, end of input included;\n"
         "1 when a read or a write fails; 128+N when signal N ends the game.\n"
         "\n"
         "The manual: man 6 arena\n";
}

std::string versionText() { return std::string("arena ") + ARENA_VERSION + "\n"; }
