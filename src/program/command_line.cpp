#include "program/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "text/utf8.h"

namespace {

constexpr std::string_view kTryHelp = " (try 'arena --help')";

// The most characters of an argument that a message quotes; a longer one is
// cut there, with "..." after it, so that a message stays one short line.
constexpr std::size_t kQuotedLimit = 64;

// An argument as a message quotes it: by the name rule (text/utf8.h), so
// that a terminal on standard error is driven by nothing that the command
// line holds, and cut to kQuotedLimit characters.
std::string quoted(std::string_view argument) {
  std::string shown(1, '\'');
  shown += printablePrefix(argument, kQuotedLimit);
  shown += '\'';
  return shown;
}

// A game's number is its line in the results file: from 1, all digits.
std::optional<std::size_t> readGameNumber(std::string_view text) {
  std::size_t number = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, result] = std::from_chars(text.data(), end, number);
  if (text.empty() || result != std::errc() || stop != end || number == 0) {
    return std::nullopt;
  }
  return number;
}

std::string badSeed(std::string_view why) {
  return "arena: " + std::string(why) + " from 0 to 4294967295" + std::string(kTryHelp);
}

std::string ignoring(std::string_view argument) {
  return "arena: ignoring argument " + quoted(argument) + std::string(kTryHelp);
}

std::string refusal(std::string_view why) {
  return "arena: " + std::string(why) + std::string(kTryHelp);
}

command_line refused(command_line line, std::string why) {
  line.request = command_request::error;
  line.error = std::move(why);
  return line;
}

// Options that ask for something else than what the others ask for.
command_line checkTogether(command_line line) {
  if (line.all && line.request != command_request::results) {
    return refused(std::move(line), refusal("option '--all' goes with '--results'"));
  }
  if (line.request == command_request::results &&
      (line.seed || line.replay != 0 || line.shared || line.noResults)) {
    return refused(std::move(line), refusal("'--results' shows kept games and plays none: it "
                                            "takes no '--seed', '--replay' or '--no-results'"));
  }
  if (line.request == command_request::replay && line.seed) {
    return refused(std::move(line),
                   refusal("'--replay' plays a kept game with its own seed: it takes no '--seed'"));
  }
  if (line.noResults && line.resultsFile && line.request == command_request::play) {
    return refused(std::move(line),
                   refusal("'--no-results' keeps nothing: it takes no '--results-file'"));
  }
  return line;
}

// An option's value as the command line gives it: none for an option that
// takes no value, or when the command line ends before the value.
using option_value = std::optional<std::string_view>;

void takeSeed(command_line& line, option_value value) {
  line.seed = value ? readSeed(*value) : std::nullopt;
  if (!value) {
    line = refused(std::move(line), badSeed("option '--seed' needs a number"));
  } else if (!line.seed) {
    line = refused(std::move(line),
                   badSeed("invalid seed " + quoted(*value) + ": a seed is a number"));
  }
}

void takeReplay(command_line& line, option_value value) {
  if (value && looksLikeShareLink(*value)) {
    std::string why;
    line.shared = readShareLink(*value, why);
    line.replay = 0;
    if (!line.shared) {
      line = refused(std::move(line), refusal("invalid share link " + quoted(*value) + ": " + why));
    }
    return;
  }
  line.shared.reset();
  const std::optional<std::size_t> number = value ? readGameNumber(*value) : std::nullopt;
  if (!value) {
    line = refused(std::move(line), refusal("option '--replay' needs a game's number"));
  } else if (!number) {
    line = refused(std::move(line), refusal("invalid game number " + quoted(*value) +
                                            ": a game's number is its line in the results "
                                            "file, from 1"));
  } else {
    line.replay = *number;
  }
}

void takeResultsFile(command_line& line, option_value value) {
  if (!value || value->empty()) {
    line = refused(std::move(line), refusal("option '--results-file' needs a file"));
  } else {
    line.resultsFile = std::string(*value);
  }
}

// One option of the command line, and everything that reading it needs.
struct option {
  std::string_view name;   // With its dashes, as "--seed"; what a mistake is compared with.
  std::string_view alias;  // A short name that asks the same, as "-h"; empty for none.
  bool takesValue;         // Given as "--seed N" or "--seed=N"; else "--all=x" is refused.
  // What the option asks for, written into the line; a bad value refuses it.
  void (*take)(command_line& line, option_value value);
};

// Every option, each in one row: a new option is one more row (and a line
// of the usage). --help and --version end the reading at once, and
// --replay beside --results is refused by checkTogether.
constexpr std::array kOptions = {
    option{"--help", "-h", false,
           [](command_line& line, option_value) { line.request = command_request::help; }},
    option{"--version", "", false,
           [](command_line& line, option_value) { line.request = command_request::version; }},
    option{"--seed", "", true, takeSeed},
    option{"--results", "", false,
           [](command_line& line, option_value) { line.request = command_request::results; }},
    option{"--all", "", false, [](command_line& line, option_value) { line.all = true; }},
    option{"--replay", "", true, takeReplay},
    option{"--results-file", "", true, takeResultsFile},
    option{"--no-results", "", false,
           [](command_line& line, option_value) { line.noResults = true; }},
};

// The option that name (an argument up to its "=") is, by its name or its
// alias; none for one that is no option.
const option* optionNamed(std::string_view name) {
  const auto* found = std::find_if(std::begin(kOptions), std::end(kOptions), [&](const option& o) {
    return name == o.name || (!o.alias.empty() && name == o.alias);
  });
  return found == std::end(kOptions) ? nullptr : found;
}

// An option's name as a mistake is compared with it: without its dashes.
constexpr std::string_view bareName(const option& o) {
  return o.name.substr(o.name.find_first_not_of('-'));
}

constexpr std::size_t longestName() {
  std::size_t longest = 0;
  for (const option& o : kOptions) {
    longest = std::max(longest, bareName(o).size());
  }
  return longest;
}
constexpr std::size_t kLongestName = longestName();

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

char32_t folded(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }

// What was typed, as letters: each character one code point, and each byte
// that is no UTF-8 one of its own, which matches no letter of a name.
std::u32string lettersOf(std::string_view typed) {
  constexpr char32_t kNoLetter = 0x110000;  // Past every code point.
  std::u32string letters;
  while (!typed.empty()) {
    const utf8_character next = decodeCharacter(typed);
    letters += next.length == 0 ? kNoLetter : next.code;
    typed.remove_prefix(next.length == 0 ? 1 : next.length);
  }
  return letters;
}

// The fewest letters to add, drop, change, or swap with their neighbour, to
// make typed into name, letters compared without case; or more than limit,
// where it stops counting. The name is an option's bare name, all ASCII.
std::size_t distance(std::u32string_view typed, std::string_view name, std::size_t limit) {
  if (typed.size() > name.size() + limit || name.size() > typed.size() + limit) {
    return limit + 1;
  }
  // Three rows of the table: the one before last, the last, and this one.
  std::array<std::size_t, kLongestName + 1> twoBack{};
  std::array<std::size_t, kLongestName + 1> back{};
  std::array<std::size_t, kLongestName + 1> row{};
  for (std::size_t j = 0; j <= name.size(); ++j) {
    back[j] = j;
  }
  for (std::size_t i = 1; i <= typed.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= name.size(); ++j) {
      const bool same = folded(typed[i - 1]) == folded(static_cast<char32_t>(name[j - 1]));
      row[j] = std::min({back[j] + 1, row[j - 1] + 1, back[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && folded(typed[i - 1]) == folded(static_cast<char32_t>(name[j - 2])) &&
          folded(typed[i - 2]) == folded(static_cast<char32_t>(name[j - 1]))) {
        row[j] = std::min(row[j], twoBack[j - 2] + 1);
      }
    }
    std::swap(twoBack, back);
    std::swap(back, row);
  }
  return back[name.size()];
}

bool startsWithFolded(std::string_view name, std::string_view typed) {
  return typed.size() <= name.size() &&
         std::equal(typed.begin(), typed.end(), name.begin(),
                    [](char a, char b) { return folded(a) == folded(b); });
}

// The option that a mistyped one most likely meant: the one option whose
// name begins with what was typed, or else the one nearest to it, at most
// two letters away and at most a third of the name's letters (so that a
// short name is not guessed from one letter in two). None when two are
// equally likely. The dashes and any "=value" are left out of the comparison.
std::optional<std::string_view> closestOption(std::string_view argument) {
  const std::size_t dashes = std::min(argument.find_first_not_of('-'), argument.size());
  const std::string_view typed = argument.substr(dashes, argument.find('=', dashes) - dashes);
  std::optional<std::string_view> begun;
  std::size_t begunCount = 0;
  for (const option& o : kOptions) {
    if (startsWithFolded(bareName(o), typed)) {
      begun = o.name;
      ++begunCount;
    }
  }
  if (begunCount == 1) {
    return begun;
  }
  const std::u32string letters = lettersOf(typed);
  std::string_view nearest;
  std::size_t best = std::numeric_limits<std::size_t>::max();
  std::size_t bestCount = 0;
  for (const option& o : kOptions) {
    const std::string_view name = bareName(o);
    const std::size_t limit = std::min<std::size_t>(2, name.size() / 3);
    const std::size_t d = distance(letters, name, limit);
    if (d > limit || d > best) {
      continue;
    }
    bestCount = d == best ? bestCount + 1 : 1;
    best = d;
    nearest = o.name;
  }
  return bestCount == 1 ? std::optional<std::string_view>(nearest) : std::nullopt;
}

// The error for an argument that looks like an option and is none: it names
// the option meant when one is close, and otherwise points to the help.
std::string unknownOption(std::string_view argument) {
  const std::string unknown = "arena: unknown option " + quoted(argument);
  const std::optional<std::string_view> meant = closestOption(argument);
  if (!meant) {
    return unknown + std::string(kTryHelp);
  }
  return unknown + "; did you mean '" + std::string(*meant) + "'?";
}

}  // namespace

std::optional<std::uint32_t> readSeed(std::string_view text) {
  std::uint32_t seed = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, result] = std::from_chars(text.data(), end, seed);
  if (text.empty() || result != std::errc() || stop != end) {
    return std::nullopt;
  }
  return seed;
}

command_line readCommandLine(int argc, const char* const* argv) {
  command_line line;
  bool optionsEnded = false;  // After "--" every argument is a plain one.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
      line.warnings.push_back(ignoring(argument));
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const option* const named = optionNamed(name);
    if (named == nullptr) {
      // A mistyped option would otherwise play a game that the player did
      // not ask for (an unseeded one for "--sed 5"): it ends here instead.
      return refused(std::move(line), unknownOption(argument));
    }
    if (!named->takesValue && equals != std::string_view::npos) {
      return refused(std::move(line), refusal("option '" + std::string(name) + "' takes no value"));
    }
    option_value value;
    if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (named->takesValue && i + 1 < argc) {
      value = argv[++i];
    }
    named->take(line, value);
    // An error, and the options that answer at once, end the reading here.
    if (line.request == command_request::error || line.request == command_request::help ||
        line.request == command_request::version) {
      return line;
    }
  }
  if (line.request == command_request::play && (line.replay != 0 || line.shared)) {
    line.request = command_request::replay;
  }
  return checkTogether(std::move(line));
}

namespace {

// What differs between the platforms a player meets: how answers are piped
// in a Command Prompt or a POSIX shell, where the kept games are, and the
// end of the help.
#if defined(_WIN32)
constexpr const char* kPipedAnswers =
    "Input can be piped: type answers.txt | arena\n"
    "and a seeded game replays: type answers.txt | arena --seed 42\n";
constexpr const char* kResultsPlace =
    "in %LOCALAPPDATA%\\arena\\results; a piped game only with --results-file.\n";
constexpr const char* kPlatformNotes =
    ".\n"
    "\n"
    "The manual: arena.txt, beside arena.exe\n";
#else
constexpr const char* kPipedAnswers =
    "Input can be piped: printf 'Hero\\n1\\n0\\ny\\n' | arena\n"
    "and a seeded game replays: printf 'Hero\\n1\\n1\\n1\\n0\\ny\\n' | arena --seed 42\n";
constexpr const char* kResultsPlace =
    "in $XDG_STATE_HOME/arena/results (~/.local/state/arena/results); a piped\n"
    "game only with --results-file.\n";
constexpr const char* kPlatformNotes =
    "; 128+N when signal N ends the game.\n"
    "\n"
    "The manual: man 6 arena\n";
#endif

}  // namespace

std::string usageText() {
  return "Usage: arena [--seed N] [--results-file FILE | --no-results]\n"
         "       arena --results [--all] [--results-file FILE]\n"
         "       arena --replay N [--results-file FILE]\n"
         "       arena --replay LINK\n"
         "       arena --help | -h | --version\n"
         "\n"
         "A turn-based battle game for the text console. Name your fighter, choose the\n"
         "Swordsman (1), and beat five opponents of levels 1, 3, 5, 7 and 9.\n"
         "\n"
         "Each turn shows both fighters and asks for a command; then the opponent acts\n"
         "and both may regain 10 MP:\n"
         "  1  attack: a bash; the faster one may strike first, any bash may be critical\n"
         "  2  special attack: a leap attack for 40 MP\n"
         "  3  use a Heal: +100 HP\n"
         "  4  use a Magic Water: +100 MP\n"
         "  0  exit the game, after Y or y\n"
         "\n"
         "Answers are words; a word longer than 256 bytes is cut to that length.\n" +
         std::string(kPipedAnswers) +
         "\n"
         "Options:\n"
         "  -h, --help   print this help and exit\n"
         "  --version    print the version and the licence and exit\n"
         "  --seed N     play the seeded game N (0 to 4294967295): the same seed and the\n"
         "               same answers give the same game, byte for byte, on every\n"
         "               platform; without it, chance follows the clock\n"
         "  --results    show the ten best kept games: victories first, then the most\n"
         "               stages cleared, the fewest turns and the most HP left\n"
         "  --all        with --results, show every kept game, the newest first\n"
         "  --replay N   play kept game N (its number in the table) again from its seed\n"
         "               or clock, and answers, with a key at each pause; a replay is\n"
         "               not kept. --replay LINK plays the game of a page's share link\n"
         "  --results-file FILE\n"
         "               keep, show and replay the games in FILE\n"
         "  --no-results keep nothing of this game\n"
         "A game played at the terminal that ends by itself is kept, one line a game,\n" +
         std::string(kResultsPlace) +
         "An unknown option is an error, with the option meant when one is close; any\n"
         "other argument is ignored with a warning on standard error, and the game plays.\n"
         "\n"
         "Exit status: 0 for every ending of the game, end of input included;\n"
         "1 when a read or a write fails or memory runs out, or kept games cannot be\n"
         "read or replayed; 2 for a bad command line or an unknown option, with no\n"
         "game" +
         std::string(kPlatformNotes);
}

// The notices of the libraries that the game carries, whose licences ask
// that a program showing its own notices show theirs too: glibc, in a game
// linked as a static PIE (CMakeLists.txt).
#if defined(ARENA_STATIC_C_LIBRARY)
constexpr const char* kCarriedLibraries =
    "It carries the GNU C Library: Copyright (C) the Free Software Foundation, Inc.\n"
    "License LGPLv2.1+: <https://www.gnu.org/licenses/lgpl-2.1.html>, and licenses/glibc.txt\n"
    "beside the game's README.\n";
#else
constexpr const char* kCarriedLibraries = "";
#endif

std::string versionNumber() { return ARENA_VERSION; }

std::string versionText() {
  return std::string("arena ") + ARENA_VERSION +
         "\n"
         "Copyright (C) 2026 the arena authors\n"
         "License MIT: <https://opensource.org/license/mit>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n" +
         std::string(kCarriedLibraries);
}
