/*
 * Turns the program's arguments into one command_line value and builds the texts that answer a
 * help or version request. The arguments are read once, from left to right. The first help,
 * version or bad seed ends the reading, so later arguments are neither checked nor warned about.
 * Nothing here prints: messages and texts go back to the caller as strings.
 */
#include "command_line.h"

#include <charconv>
#include <string_view>

namespace {

constexpr std::string_view kSeedOption = "--seed";

// A seed is all decimal digits, no sign, and fits 32 bits.
std::optional<std::uint32_t> readSeed(std::string_view text) {
  std::uint32_t seed = 0;
  const char* const end = text.data() + text.size();
  // For an unsigned target from_chars accepts neither a sign nor leading blanks, and it reports
  // overflow: 4294967296 comes back as out of range.
  const auto [stop, result] = std::from_chars(text.data(), end, seed);
  // Parsing stops at the first non-digit without an error, so "42x" yields 42 with stop at the x;
  // comparing stop with end rejects it.
  if (text.empty() || result != std::errc() || stop != end) {
    return std::nullopt;
  }
  return seed;
}

// The reason given must end so that the range can follow it, as in "a seed is a number from 0 to
// 4294967295".
std::string badSeed(std::string_view why) {
  return "arena: " + std::string(why) + " from 0 to 4294967295 (try 'arena --help')";
}

std::string ignoring(std::string_view what, std::string_view argument) {
  return "arena: ignoring " + std::string(what) + " '" + std::string(argument) +
         "' (try 'arena --help')";
}

}  // namespace

command_line readCommandLine(int argc, const char* const* argv) {
  command_line line;
  bool optionsEnded = false;  // After "--" every argument is a plain one.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Tested first, so that after "--" even "--help" only earns a warning. An empty argument lands
    // here too.
    if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
      line.warnings.push_back(ignoring("argument", argument));
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      line.request = command_request::help;
      return line;
    } else if (argument == "--version") {
      line.request = command_request::version;
      return line;
    } else if (argument == kSeedOption || argument.starts_with("--seed=")) {
      const bool joined = argument != kSeedOption;
      // Only a bare "--seed" in last place lacks a value; "--seed=" has an empty one, which
      // readSeed refuses.
      if (!joined && i + 1 == argc) {
        line.request = command_request::error;
        line.error = badSeed("option '--seed' needs a number");
        return line;
      }
      // For "--seed=42" the text from index 7 on is "42". Otherwise ++i consumes the next argument
      // whatever it looks like, so "--seed --help" is a bad seed, not a help request.
      const std::string_view value =
          joined ? argument.substr(kSeedOption.size() + 1) : std::string_view(argv[++i]);
      // A repeated option overwrites the earlier seed: the last valid one counts.
      line.seed = readSeed(value);
      if (!line.seed) {
        line.request = command_request::error;
        line.error = badSeed("invalid seed '" + std::string(value) + "': a seed is a number");
        return line;
      }
    } else {
      line.warnings.push_back(ignoring("unknown option", argument));
    }
  }
  return line;
}

// The seed range is written out here and in badSeed, so both texts must follow the type that
// readSeed parses into.
std::string usageText() {
  return "Usage: arena [--help | -h | --version | --seed N]\n"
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
         "and a seeded game replays: printf 'Hero\\n1\\n1\\n1\\n0\\ny\\n' | arena --seed 42\n"
         "\n"
         "Options:\n"
         "  -h, --help   print this help and exit\n"
         "  --version    print the version and the licence and exit\n"
         "  --seed N     play the seeded game N (0 to 4294967295): the same seed and the\n"
         "               same answers give the same game, byte for byte, on every\n"
         "               platform; without it, chance follows the clock\n"
         "Any other option or argument is ignored, with a warning on standard error,\n"
         "and the game plays.\n"
         "\n"
         "Exit status: 0 for every ending of the game, end of input included;\n"
         "1 when a read or a write fails or memory runs out; 2 for a bad seed, with no\n"
         "game; "
         "128+N when signal N ends the game.\n"
         "\n"
         "The manual: man 6 arena\n";
}

std::string versionText() {
  return std::string("arena ") + ARENA_VERSION +
         "\n"
         "Copyright (C) 2026 the arena authors\n"
         "License MIT: <https://opensource.org/license/mit>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}
