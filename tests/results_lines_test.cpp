// The table of results lines that the game's reader and the page's follow
// alike (tests/results_lines.txt, read by tests/web/results_lines_test.js
// too): each line alone, and all of them in one file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fixed_clock.h"
#include "memory_file.h"
#include "results/hall_of_fame.h"
#include "results/line_splitter.h"
#include "results/result_line.h"
#include "text_helpers.h"

namespace {

using fields = std::vector<std::pair<std::string, std::string>>;

// A case takes two lines of the table: a head of tab-separated key=value fields, then the results
// line itself, whose ending the head chooses.
struct line_case {
  std::string name;
  std::string bytes;  // The line as the file holds it, its end included.
  // Stays true unless the head says ending=none. The test of one whole file leaves such cases out.
  bool ended = true;
  std::string read;  // game, skipped or passed.
  fields expected;   // For a game: each field's value, escaped.
};

// Splits at tabs, and each field at its first '=' alone, so a value may hold more of them:
// "a=b=c", a tab and "d" give {a, b=c} and {d, ""}. An empty text gives one pair of empty strings.
fields fieldsOf(std::string_view text) {
  fields found;
  while (true) {
    const std::size_t tab = text.find('\t');
    // With no tab left, tab is npos and substr takes all the rest, so the last field needs no case
    // of its own.
    const std::string_view field = text.substr(0, tab);
    const std::size_t equals = field.find('=');
    found.emplace_back(field.substr(0, equals),
                       equals == std::string_view::npos ? "" : field.substr(equals + 1));
    if (tab == std::string_view::npos) {
      return found;
    }
    text.remove_prefix(tab + 1);
  }
}

std::vector<line_case> tableOfLines() {
  std::ifstream in(ARENA_RESULTS_LINES, std::ios::binary);
  // A fatal assertion cannot be used in a function that returns a value. A missing table comes
  // back empty instead, which the caller has to check.
  EXPECT_TRUE(in) << "cannot open " << ARENA_RESULTS_LINES;
  std::vector<line_case> cases;
  std::string head;
  while (std::getline(in, head)) {
    if (head.empty() || head.starts_with('#')) {
      continue;
    }
    line_case c;
    std::string line;
    // Read without the test for blanks and '#', so the line of a case may itself be empty or start
    // with '#'.
    EXPECT_TRUE(std::getline(in, line)) << head;
    std::string end = "\n";
    std::size_t padded = 0;
    for (auto& [key, value] : fieldsOf(head)) {
      if (key == "case") {
        c.name = value;
      } else if (key == "ending") {
        end = value == "crlf" ? "\r\n" : value == "none" ? "" : "\n";
        c.ended = value != "none";
      } else if (key == "padded") {
        padded = std::stoul(value);
      } else if (key == "read") {
        c.read = value;
      } else {
        c.expected.emplace_back(key, value);
      }
    }
    // Done once the whole head is read, as the ending may be named after the padding. padded is
    // the size with the ending counted: 40 bytes, "\n" and padded=100 give 5 bytes of "\tpad=", 54
    // of 'x' and the ending. It must leave room for these, or the unsigned subtraction wraps.
    if (padded > 0) {
      line += "\tpad=";
      line.append(padded - line.size() - end.size(), 'x');
    }
    c.bytes = line + end;
    cases.push_back(std::move(c));
  }
  return cases;
}

// The value of a field of a game as its reader found it, as text.
std::optional<std::string> valueOf(const kept_game& game, const std::string& key) {
  fields read = {{"version", game.version},
                 {"end", game.end},
                 {"name", game.name},
                 {"result", std::string(resultName(game.result))},
                 {"stage", std::to_string(game.stage)},
                 {"level", std::to_string(game.level)},
                 {"turns", std::to_string(game.turns)},
                 {"hp", std::to_string(game.hp)},
                 {"mp", std::to_string(game.mp)}};
  if (game.seed) {
    read.emplace_back("seed", std::to_string(*game.seed));
  }
  // An unseeded game's words are kept with its answers: the one replay's.
  if (game.answers) {
    read.emplace_back(game.clock ? "words" : "answers", *game.answers);
  }
  if (game.clock) {
    read.emplace_back("clock", clockText(*game.clock));
  }
  if (game.generator) {
    read.emplace_back("rand", *game.generator);
  }
  if (game.replayCut) {
    read.emplace_back("replay", "cut");
  }
  // Added last, and the search takes the first match, so a known field wins over another of the
  // same name.
  read.insert(read.end(), game.others.begin(), game.others.end());
  const auto found = std::find_if(read.begin(), read.end(),
                                  [&key](const auto& field) { return field.first == key; });
  return found == read.end() ? std::nullopt : std::optional<std::string>(found->second);
}

struct read_lines {
  std::vector<std::pair<std::size_t, kept_game>> games;
  std::size_t skipped = 0;
};

// The file's games and how many lines the reader counts as unreadable.
read_lines readLines(const std::string& bytes) {
  read_lines found;
  // The splitter hands over each line with its number. A line that gives no game counts as skipped
  // here, so a "passed" case holds only if its line never gets this far.
  line_splitter lines([&found](std::size_t number, std::string_view line) {
    if (std::optional<kept_game> game = readResultLine(line)) {
      found.games.emplace_back(number, std::move(*game));
    } else {
      ++found.skipped;
    }
  });
  lines.feed(bytes);
  lines.finish();
  // Lines that the splitter counts itself are added to those the callback refused. This comes
  // after finish(), since only the end of the bytes shows that a last line has no ending.
  found.skipped += lines.overlong() + lines.unended();
  return found;
}

}  // namespace

TEST(results_lines_test, EachLineIsReadAsTheTableSays) {
  const std::vector<line_case> cases = tableOfLines();
  // An empty table would let the loop pass with nothing checked.
  ASSERT_FALSE(cases.empty());
  for (const line_case& c : cases) {
    SCOPED_TRACE(c.name);
    const read_lines found = readLines(c.bytes);
    // Fatal, because games[0] is used below.
    ASSERT_EQ(found.games.size(), c.read == "game" ? 1U : 0U);
    EXPECT_EQ(found.skipped, c.read == "skipped" ? 1U : 0U);
    if (c.read != "game") {
      continue;
    }
    for (const auto& [key, value] : c.expected) {
      SCOPED_TRACE(key);
      // The table holds values escaped and the reader gives them plain. A field that was not found
      // is nullopt, which differs even from an empty value.
      EXPECT_EQ(valueOf(found.games[0].second, key), unescapeValue(value));
    }
  }
}

// All the lines that end in one file, each numbered by its place: the
// hall of fame's table shows the games alone, and counts the rest.
TEST(results_lines_test, AllTheLinesInOneFileAreTheGamesAndTheRestCounted) {
  memory_file file;
  std::vector<std::size_t> games;
  std::size_t skipped = 0;
  for (const line_case& c : tableOfLines()) {
    // Without its ending, this line would run together with the next one.
    if (!c.ended) {
      continue;
    }
    file.bytes += c.bytes;
    const std::size_t number =
        static_cast<std::size_t>(std::count(file.bytes.begin(), file.bytes.end(), '\n'));
    if (c.read == "game") {
      games.push_back(number);
    }
    skipped += c.read == "skipped" ? 1 : 0;
  }
  const read_lines found = readLines(file.bytes);
  std::vector<std::size_t> numbers;
  std::transform(found.games.begin(), found.games.end(), std::back_inserter(numbers),
                 [](const auto& game) { return game.first; });
  EXPECT_EQ(numbers, games);
  const fixed_clock clock;
  const hall_of_fame hall(file, clock, "1.1.0");
  std::ostringstream out;
  std::ostringstream errors;
  // Width is measured as one column a byte, so the test needs no terminal.
  ASSERT_EQ(hall.show(true, out, errors,
                      [](std::string_view text) { return static_cast<int>(text.size()); }),
            0);
  std::vector<std::size_t> shown;
  std::istringstream rows(out.str());
  std::string row;
  std::getline(rows, row);  // The heading.
  while (std::getline(rows, row)) {
    const std::optional<std::size_t> number = tableGameNumber(row);
    ASSERT_TRUE(number.has_value()) << row;
    shown.push_back(*number);
  }
  // Rows need not come in file order, while games was filled in rising order.
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, games);
  EXPECT_EQ(errors.str(),
            "arena: skipped " + std::to_string(skipped) + " lines that cannot be read in memory\n");
}
