#include "program/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// The command line that "arena" followed by these arguments gives.
command_line readArguments(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv = {"arena"};
  std::transform(arguments.begin(), arguments.end(), std::back_inserter(argv),
                 [](const std::string& argument) { return argument.c_str(); });
  return readCommandLine(static_cast<int>(argv.size()), argv.data());
}

std::string named(const std::vector<std::string>& arguments) {
  std::string all;
  for (const std::string& argument : arguments) {
    all += " [" + argument + "]";
  }
  return all;
}

}  // namespace

TEST(command_line_test, AnUnknownOptionIsAnErrorThatNamesTheOptionMeantWhenOneIsClose) {
  const std::string kTry = " (try 'arena --help')";
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } kCases[] = {
      // A letter or two away, letters swapped, or another case:
      {{"--sed", "5"}, "arena: unknown option '--sed'; did you mean '--seed'?"},
      {{"--seeds", "5"}, "arena: unknown option '--seeds'; did you mean '--seed'?"},
      {{"--SEED", "5"}, "arena: unknown option '--SEED'; did you mean '--seed'?"},
      {{"--seed5"}, "arena: unknown option '--seed5'; did you mean '--seed'?"},
      {{"--verison"}, "arena: unknown option '--verison'; did you mean '--version'?"},
      {{"--hlep"}, "arena: unknown option '--hlep'; did you mean '--help'?"},
      {{"--al"}, "arena: unknown option '--al'; did you mean '--all'?"},
      {{"--resuls"}, "arena: unknown option '--resuls'; did you mean '--results'?"},
      {{"--reaply", "1"}, "arena: unknown option '--reaply'; did you mean '--replay'?"},
      {{"--resultsfile", "f"},
       "arena: unknown option '--resultsfile'; did you mean '--results-file'?"},
      {{"--noresults"}, "arena: unknown option '--noresults'; did you mean '--no-results'?"},
      // One letter from one name and two from another: the nearer.
      {{"--oresults"}, "arena: unknown option '--oresults'; did you mean '--results'?"},
      // The beginning of one option's name, and no other's:
      {{"--ver"}, "arena: unknown option '--ver'; did you mean '--version'?"},
      {{"-V"}, "arena: unknown option '-V'; did you mean '--version'?"},
      {{"--he"}, "arena: unknown option '--he'; did you mean '--help'?"},
      {{"--results-"}, "arena: unknown option '--results-'; did you mean '--results-file'?"},
      // Another count of dashes, and a value joined by "=":
      {{"-seed", "5"}, "arena: unknown option '-seed'; did you mean '--seed'?"},
      {{"---seed", "5"}, "arena: unknown option '---seed'; did you mean '--seed'?"},
      {{"--sed=5"}, "arena: unknown option '--sed=5'; did you mean '--seed'?"},
      // Nothing close, or the beginning of several names:
      {{"--frobnicate"}, "arena: unknown option '--frobnicate'" + kTry},
      {{"--sd", "5"}, "arena: unknown option '--sd'" + kTry},
      {{"--res"}, "arena: unknown option '--res'" + kTry},
      {{"--replts"}, "arena: unknown option '--replts'" + kTry},  // Two away from two names.
      {{"-r"}, "arena: unknown option '-r'" + kTry},
      {{"-x"}, "arena: unknown option '-x'" + kTry},
      {{"-1"}, "arena: unknown option '-1'" + kTry},
      {{"---"}, "arena: unknown option '---'" + kTry},
      {{"--=5"}, "arena: unknown option '--=5'" + kTry},
      // Letters, not bytes: a letter of two, three or four bytes, or a byte
      // that is no UTF-8, is one letter to change, add or drop.
      {{"--s\xC3\xA9"
        "ed"},
       "arena: unknown option '--s\xC3\xA9"
       "ed'; did you mean '--seed'?"},
      {{"--r\xC3\xA9sults"}, "arena: unknown option '--r\xC3\xA9sults'; did you mean '--results'?"},
      {{"--s\xC3\xA9\xC3\xA9"
        "d"},
       "arena: unknown option '--s\xC3\xA9\xC3\xA9"
       "d'" +
           kTry},
      {{"--\xE2\x80\x94seed"},
       "arena: unknown option '--\xE2\x80\x94seed'; did you mean '--seed'?"},
      {{"--se\xF0\x9F\x98\x80"
        "d"},
       "arena: unknown option '--se\xF0\x9F\x98\x80"
       "d'; did you mean '--seed'?"},
      {{"--se\xFF"
        "d"},
       "arena: unknown option '--se?d'; did you mean '--seed'?"},
      {{"--\xE6\x9D\x8E"}, "arena: unknown option '--\xE6\x9D\x8E'" + kTry},
      // An option without a value, given one:
      {{"--help=x"}, "arena: option '--help' takes no value" + kTry},
      {{"--results=all"}, "arena: option '--results' takes no value" + kTry},
      {{"--all="}, "arena: option '--all' takes no value" + kTry},
      {{"-h=x"}, "arena: option '-h' takes no value" + kTry},
      {{"-h="}, "arena: option '-h' takes no value" + kTry},
      {{"-hx"}, "arena: unknown option '-hx'" + kTry},
      // The first mistake ends the reading, whatever follows:
      {{"--sed", "--help"}, "arena: unknown option '--sed'; did you mean '--seed'?"},
      {{"word", "--x", "--seed", "x"}, "arena: unknown option '--x'" + kTry},
      {{"--seed", "1", "--no-result"},
       "arena: unknown option '--no-result'; did you mean '--no-results'?"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(named(c.arguments));
    const command_line line = readArguments(c.arguments);
    EXPECT_EQ(line.request, command_request::error);
    EXPECT_EQ(line.error, c.error);
  }
}

TEST(command_line_test, AnArgumentThatIsNoOptionIsIgnoredWithAWarningAndTheGamePlays) {
  const std::string kTry = "' (try 'arena --help')";
  const struct {
    std::vector<std::string> arguments;
    std::optional<std::uint32_t> seed;
    std::optional<std::string> resultsFile;
    std::vector<std::string> warnings;
  } kCases[] = {
      {{}, std::nullopt, std::nullopt, {}},
      {{"--seed", "5"}, 5, std::nullopt, {}},
      {{"5"}, std::nullopt, std::nullopt, {"arena: ignoring argument '5" + kTry}},
      {{"-"}, std::nullopt, std::nullopt, {"arena: ignoring argument '-" + kTry}},
      {{"--"}, std::nullopt, std::nullopt, {}},
      // After "--" nothing is an option:
      {{"--", "--sed", "-x", "--"},
       std::nullopt,
       std::nullopt,
       {"arena: ignoring argument '--sed" + kTry, "arena: ignoring argument '-x" + kTry,
        "arena: ignoring argument '--" + kTry}},
      {{"--seed", "1", "--", "--seed", "2"},
       1,
       std::nullopt,
       {"arena: ignoring argument '--seed" + kTry, "arena: ignoring argument '2" + kTry}},
      // An option's value is taken as it is, a dash first or not:
      {{"--results-file", "-x"}, std::nullopt, "-x", {}},
      {{"--results-file=--sed"}, std::nullopt, "--sed", {}},
      {{"--results-file", "--", "--seed", "3"}, 3, "--", {}},
      {{"--seed=7", "word"}, 7, std::nullopt, {"arena: ignoring argument 'word" + kTry}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(named(c.arguments));
    const command_line line = readArguments(c.arguments);
    EXPECT_EQ(line.request, command_request::play);
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.seed, c.seed);
    EXPECT_EQ(line.resultsFile, c.resultsFile);
    EXPECT_EQ(line.warnings, c.warnings);
  }
}

TEST(command_line_test, AValueThatBeginsWithADashIsTheOptionsValueNotAnOption) {
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } kCases[] = {
      {{"--seed", "-1"},
       "arena: invalid seed '-1': a seed is a number from 0 to 4294967295 (try 'arena --help')"},
      {{"--seed", "--sed"},
       "arena: invalid seed '--sed': a seed is a number from 0 to 4294967295 (try 'arena "
       "--help')"},
      {{"--replay", "-1"},
       "arena: invalid game number '-1': a game's number is its line in the results file, "
       "from 1 (try 'arena --help')"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(named(c.arguments));
    const command_line line = readArguments(c.arguments);
    EXPECT_EQ(line.request, command_request::error);
    EXPECT_EQ(line.error, c.error);
  }
}

TEST(command_line_test, TheOptionsThatAnswerAtOnceAreReadBeforeAnyLaterMistake) {
  const struct {
    std::vector<std::string> arguments;
    command_request request;
  } kCases[] = {
      {{"-h"}, command_request::help},
      {{"--help", "--sed"}, command_request::help},
      {{"word", "-", "--help"}, command_request::help},
      {{"--version", "-x"}, command_request::version},
      {{"--", "--help"}, command_request::play},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(named(c.arguments));
    EXPECT_EQ(readArguments(c.arguments).request, c.request);
  }
}

// An argument quoted in a message is shown by the name rule, so that a
// terminal on standard error gets no control from the command line, and a
// long one is cut to its first 64 characters (letters, not bytes), then "...".
TEST(command_line_test, AQuotedArgumentDrivesNoTerminalAndIsCutShort) {
  const std::string kTry = " (try 'arena --help')";
  const std::string sixtyFour = "--" + std::string(62, 'x');
  std::string letters;  // 64 letters of two bytes each.
  for (int i = 0; i < 64; ++i) {
    letters += "\xC3\xA9";
  }
  const struct {
    std::vector<std::string> arguments;
    std::string message;  // The error, or the one warning.
  } kCases[] = {
      {{"--x\x9b"
        "2J\x1b[31mRED\x07"},
       "arena: unknown option '--x?2J?[31mRED?'" + kTry},
      {{"--\xC2\x9b"
        "6n"},
       "arena: unknown option '--?6n'" + kTry},
      {{"--\xE2\x80\xAE"
        "dees"},
       "arena: unknown option '--?dees'" + kTry},
      {{"x\x1b]0;title\x07"}, "arena: ignoring argument 'x?]0;title?'" + kTry},
      {{"--seed", "1\x1b[2J"},
       "arena: invalid seed '1?[2J': a seed is a number from 0 to 4294967295" + kTry},
      {{"--replay=\x9d"
        "52;c;QQ==\x07"},
       "arena: invalid game number '?52;c;QQ==?': a game's number is its line in the results "
       "file, from 1" +
           kTry},
      {{sixtyFour}, "arena: unknown option '" + sixtyFour + "'" + kTry},
      {{sixtyFour + "y"}, "arena: unknown option '" + sixtyFour + "...'" + kTry},
      {{"--" + std::string(std::size_t{100} * 1024, 'z')},
       "arena: unknown option '--" + std::string(62, 'z') + "...'" + kTry},
      {{letters}, "arena: ignoring argument '" + letters + "'" + kTry},
      {{letters + "e"}, "arena: ignoring argument '" + letters + "...'" + kTry},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(named(c.arguments).substr(0, 80));
    const command_line line = readArguments(c.arguments);
    if (line.request == command_request::error) {
      EXPECT_EQ(line.error, c.message);
    } else {
      EXPECT_EQ(line.warnings.empty() ? "" : line.warnings.front(), c.message);
    }
  }
}

// A link that the page shared, or its query alone, is read as the page reads
// it: the first seed and the first answers, form-decoded ("+" a blank, %XX a
// byte), the answers then unescaped as a results line holds them.
TEST(command_line_test, AReplayOfASharedLinkCarriesItsSeedAndAnswers) {
  const struct {
    std::string link;
    std::uint32_t seed;
    std::string answers;
  } kCases[] = {
      {"https://example.org/arena/index.html?seed=42&answers=Hero+1+1+0+y+", 42, "Hero 1 1 0 y "},
      {"file:///home/me/arena/index.html?seed=1&answers=H%C3%A9ro+1+0+y#top", 1,
       "H\xc3\xa9ro 1 0 y"},
      {"seed=7&answers=Hero+1", 7, "Hero 1"},
      {"?seed=7&answers=Hero%201", 7, "Hero 1"},
      {"answers=A%5Cx3dB%5Ct+1&seed=4294967295", 4294967295U, "A=B\t 1"},
      {"seed=5&answers=a&seed=6&answers=b", 5, "a"},
      {"seed=5&&answers=%2B1*-._~&x=%zz", 5, "+1*-._~"},
      {"http://host/?x=1&seed=005&answers=", 5, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.link);
    const command_line line = readArguments({"--replay", c.link});
    ASSERT_EQ(line.request, command_request::replay) << line.error;
    ASSERT_TRUE(line.shared.has_value());
    EXPECT_EQ(line.shared->seed, c.seed);
    EXPECT_EQ(line.shared->answers, c.answers);
    EXPECT_EQ(line.replay, 0U);
    const command_line joined = readArguments({"--replay=" + c.link});
    ASSERT_TRUE(joined.shared.has_value());
    EXPECT_EQ(joined.shared->answers, c.answers);
  }
  // A game's number is still a number, even after a link.
  const command_line number = readArguments({"--replay", "seed=1&answers=H", "--replay", "12"});
  EXPECT_EQ(number.replay, 12U);
  EXPECT_FALSE(number.shared.has_value());
}

// A link that shares no game is refused, and says why, as any bad value is.
TEST(command_line_test, ABadShareLinkIsRefusedWithWhy) {
  const std::string kTry = " (try 'arena --help')";
  const std::string kNoGame = "it has no seed=N&answers=... of a game that the page shared";
  const std::string kNoSeed = "its seed is no number from 0 to 4294967295";
  const struct {
    std::string link;
    std::string why;
  } kCases[] = {
      {"https://example.org/index.html", kNoGame},
      {"https://example.org/index.html#?seed=1&answers=H", kNoGame},
      {"seed=42", kNoGame},
      {"answers=Hero", kNoGame},
      {"seeds=1&answers=H", kNoGame},
      {"seed=4294967296&answers=H", kNoSeed},
      {"seed=-1&answers=H", kNoSeed},
      {"seed=+1&answers=H", kNoSeed},
      {"seed=&answers=H", kNoSeed},
      {"seed=1&answers=H%2", "a '%' in it is no %XX"},
      {"seed=1&answers=H%zz", "a '%' in it is no %XX"},
      {"seed=1&answers=%FF", "its answers are no UTF-8"},
      {"seed=1&answers=H%5Cq", "its answers hold a backslash that is no escape of a results line"},
      {"seed=1&answers=" + std::string(8192, 'a'), "its answers are longer than a kept game's"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.link.substr(0, 80));
    const command_line line = readArguments({"--replay", c.link});
    EXPECT_EQ(line.request, command_request::error);
    const std::string quoted = c.link.size() > 64 ? c.link.substr(0, 64) + "..." : c.link;
    std::string expected = "arena: invalid share link '";
    expected += quoted;
    expected += "': ";
    expected += c.why;
    expected += kTry;
    EXPECT_EQ(line.error, expected);
  }
  // The longest answers that a kept line can hold are no error.
  EXPECT_EQ(readArguments({"--replay", "seed=1&answers=" + std::string(8191, 'a')}).request,
            command_request::replay);
  EXPECT_EQ(readArguments({"--results", "--replay", "seed=1&answers=H"}).request,
            command_request::error);
  EXPECT_EQ(readArguments({"--seed", "1", "--replay", "seed=1&answers=H"}).request,
            command_request::error);
}

// The help fits a console of 80 columns with room for the cursor, tells of
// the hall of fame and of replays, and pipes answers as this platform's
// shell does: a Command Prompt has no printf.
TEST(command_line_test, TheHelpFitsSeventyNineColumnsAndShowsThisPlatformsCommands) {
  const std::string help = usageText();
  std::size_t start = 0;
  while (start < help.size()) {
    const std::size_t end = std::min(help.find('\n', start), help.size());
    EXPECT_LE(end - start, 79U) << help.substr(start, end - start);
    start = end + 1;
  }
  for (const char* const word : {"--results", "--replay", "--seed", "| arena"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
  // Each platform names its own place for the kept games, and never another's.
#if defined(_WIN32)
  EXPECT_EQ(help.find("printf"), std::string::npos);
  EXPECT_NE(help.find("type answers.txt | arena"), std::string::npos);
  EXPECT_NE(help.find("%LOCALAPPDATA%\\arena\\results"), std::string::npos);
  for (const char* const posix : {"XDG_STATE_HOME", "~/", "/arena/results"}) {
    EXPECT_EQ(help.find(posix), std::string::npos) << posix;
  }
#else
  EXPECT_NE(help.find("printf 'Hero"), std::string::npos);
  EXPECT_NE(help.find("$XDG_STATE_HOME/arena/results (~/.local/state/arena/results)"),
            std::string::npos);
  for (const char* const windows : {"LOCALAPPDATA", "Windows"}) {
    EXPECT_EQ(help.find(windows), std::string::npos) << windows;
  }
#endif
}

// The page reads its seeds as --seed does, by the same reader.
TEST(command_line_test, ASeedIsReadAsSeedTakesIt) {
  struct seed_case {
    std::string text;
    std::optional<std::uint32_t> seed;
  };
  const std::vector<seed_case> cases = {
      {"0", 0},
      {"42", 42},
      {"007", 7},
      {"4294967295", 4294967295U},
      {"4294967296", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1x", std::nullopt},
      {"0x10", std::nullopt},
      {"\xD9\xA1", std::nullopt},  // An Arabic-Indic one: a digit, but not a decimal one here.
  };
  for (const seed_case& c : cases) {
    EXPECT_EQ(readSeed(c.text), c.seed) << "[" << c.text << "]";
    // --seed agrees with it, for each text.
    EXPECT_EQ(readArguments({"--seed", c.text}).seed, c.seed) << "[" << c.text << "]";
  }
}
