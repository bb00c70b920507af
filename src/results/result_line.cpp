/*
 * Turns a finished game into one line of text and reads such a line back into a kept_game. On the
 * way out, resultLine strings fields together with addField and passes free text through
 * escapeValue, so that a raw tab or line end can only be a separator. On the way in,
 * readResultLine splits at the raw tabs, undoes the escapes and hands each value to take, which
 * checks and stores it by its position in kKnown. Clock readings have their own pair, clockText
 * and readClockText. Nothing is shared between calls.
 */
#include "results/result_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "game/c_random.h"
#include "text/utf8.h"

namespace {

// A name's position is the number of its game_result: resultName indexes by it and readResult
// casts the index back. Reordering the names or the enumerators alone would change what kept lines
// mean.
constexpr std::array<std::string_view, 4> kResults = {"victory", "defeat", "quit", "eof"};
constexpr std::string_view kHexDigits = "0123456789abcdef";

void escapeByte(std::string& into, unsigned char byte) {
  into += "\\x";
  into += kHexDigits[byte >> 4U];
  into += kHexDigits[byte & 0xfU];
}

void addField(std::string& line, std::string_view key, std::string_view value) {
  if (!line.empty()) {
    line += '\t';
  }
  line += key;
  line += '=';
  line += value;
}

// The whole text must be the number: from_chars skips no blanks and takes no "+", a number too big
// for the type sets error, and "12a" is refused because stop is left at the "a", short of end.
template <typename number>
std::optional<number> readNumberIn(std::string_view text, number lowest, number highest) {
  number value{};
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < lowest || value > highest) {
    return std::nullopt;
  }
  return value;
}

// 2026-12-18T22:48:05Z: digits where digits go, and the separators.
bool isUtcTime(std::string_view text) {
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != kShape.size()) {
    return false;
  }
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) {
      return false;
    }
  }
  return true;
}

std::optional<game_result> readResult(std::string_view text) {
  for (std::size_t i = 0; i < kResults.size(); ++i) {
    if (text == kResults[i]) {
      return static_cast<game_result>(i);
    }
  }
  return std::nullopt;
}

// The fields that every line has, in their order, then those of a replay;
// a bit for each once seen.
constexpr std::array<std::string_view, 15> kKnown = {
    "version", "end",  "name",    "result", "stage", "level", "turns", "hp",
    "mp",      "seed", "answers", "clock",  "rand",  "words", "replay"};
// Bits 0 to 8, version to mp: 512 - 1 is 511, nine ones. These shifts and the case numbers in take
// are positions in kKnown, so a name added or moved there means changing all of them together.
constexpr unsigned kRequired = (1U << 9U) - 1U;
constexpr unsigned kSeeded = (1U << 9U) | (1U << 10U);
constexpr unsigned kClocked = (1U << 11U) | (1U << 12U) | (1U << 13U);
constexpr unsigned kCut = 1U << 14U;

// Stores one unescaped value and returns whether it was valid. On false a fallback may already
// stand in game, so the caller has to drop the whole game, as readResultLine does.
bool take(kept_game& game, std::size_t field, const std::string& value) {
  constexpr int kMost = 2147483647;
  std::optional<int> number;
  switch (field) {
    case 0: game.version = value; return !value.empty();
    case 1: game.end = value; return isUtcTime(value);
    case 2: game.name = value; return true;
    case 3: {
      const std::optional<game_result> result = readResult(value);
      game.result = result.value_or(game_result::eof);
      return result.has_value();
    }
    case 4:
      number = readNumberIn(value, 0, kLastStage);
      game.stage = number.value_or(0);
      break;
    case 5:
      number = readNumberIn(value, 0, kHighestLevel);
      game.level = number.value_or(0);
      break;
    case 6:
      number = readNumberIn(value, 0, kMostTurns);
      game.turns = number.value_or(0);
      break;
    case 7:
      // The lowest int is written as -kMost - 1 because 2147483648 itself does not fit an int, and
      // both bounds must be int for the template to deduce its type.
      number = readNumberIn(value, -kMost - 1, kMost);
      game.hp = number.value_or(0);
      break;
    case 8:
      number = readNumberIn(value, -kMost - 1, kMost);
      game.mp = number.value_or(0);
      break;
    case 9:
      game.seed = readNumberIn<std::uint32_t>(value, 0, 4294967295U);
      return game.seed.has_value();
    case 11: game.clock = readClockText(value); return game.clock.has_value();
    case 12: game.generator = value; return !value.empty();
    case 14: game.replayCut = true; return value == "cut";
    // Both land in game.answers, and neither can overwrite the other in a game that is returned,
    // since readResultLine refuses a line that has both.
    default: game.answers = value; return true;  // answers or words
  }
  return number.has_value();
}

}  // namespace

std::string_view resultName(game_result result) {
  return kResults[static_cast<std::size_t>(result)];
}

std::string escapeValue(std::string_view value) {
  std::string escaped;
  escaped.reserve(value.size());
  while (!value.empty()) {
    const utf8_character next = decodeCharacter(value);
    // A length of 0 marks a byte that starts no valid character. It still counts as one byte, so
    // that the loop moves on, and is written as "\xNN".
    const std::size_t length = next.length == 0 ? 1 : next.length;
    if (next.length == 0 || isControl(next.code) || next.code == '=' || next.code == '\\') {
      // A character that needs escaping is escaped byte by byte: "a=b" becomes "a\x3db", and a
      // two-byte control character becomes two "\x" escapes, which unescape to the same two bytes.
      for (std::size_t i = 0; i < length; ++i) {
        const char byte = value[i];
        if (byte == '\\') {
          escaped += "\\\\";
        } else if (byte == '\t') {
          escaped += "\\t";
        } else if (byte == '\n') {
          escaped += "\\n";
        } else {
          escapeByte(escaped, static_cast<unsigned char>(byte));
        }
      }
    } else {
      escaped.append(value.substr(0, length));
    }
    value.remove_prefix(length);
  }
  return escaped;
}

std::optional<std::string> unescapeValue(std::string_view value) {
  bool whole = true;
  std::string plain = unescapedPrefix(value, whole);
  if (!whole) {
    return std::nullopt;
  }
  return plain;
}

std::string unescapedPrefix(std::string_view value, bool& whole) {
  std::string plain;
  plain.reserve(value.size());
  // Set first, so that every early return below reports a broken escape; only reaching the end of
  // value makes it true.
  whole = false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      plain += value[i];
      continue;
    }
    // A lone backslash at the very end gives '\0' here and so falls to the default case.
    const char kind = i + 1 < value.size() ? value[i + 1] : '\0';
    std::size_t taken = 2;
    switch (kind) {
      case '\\': plain += '\\'; break;
      case 't': plain += '\t'; break;
      case 'n': plain += '\n'; break;
      case 'x': {
        // Checking i + 3 here covers both digits, and low is looked up only when high was a digit,
        // so nothing past the end is read. For "\x41" high is 4 and low is 1, which makes 65, an
        // "A".
        const int high = i + 3 < value.size() ? hexDigitValue(value[i + 2]) : -1;
        const int low = high >= 0 ? hexDigitValue(value[i + 3]) : -1;
        if (low < 0) {
          return plain;
        }
        plain += static_cast<char>(high * 16 + low);
        taken = 4;
        break;
      }
      default: return plain;  // No escape: the value ends here.
    }
    // The loop's own ++i takes the last character of the escape.
    i += taken - 1;
  }
  whole = true;
  return plain;
}

std::string resultLine(const game_record& game, const game_chance& chance, std::string_view version,
                       std::string_view end) {
  std::string line;
  addField(line, "version", escapeValue(version));
  // end goes in without escaping, so it must already have the form that isUtcTime accepts, or
  // readResultLine refuses the line.
  addField(line, "end", end);
  addField(line, "name", escapeValue(game.name));
  addField(line, "result", resultName(game.result));
  addField(line, "stage", std::to_string(std::clamp(game.stage, 0, kLastStage)));
  addField(line, "level", std::to_string(std::clamp(game.level, 0, kHighestLevel)));
  addField(line, "turns", std::to_string(std::clamp(game.turns, 0, kMostTurns)));
  addField(line, "hp", std::to_string(game.hp));
  addField(line, "mp", std::to_string(game.mp));
  const bool seeded = chance.seed.has_value();
  if (seeded || !chance.generator.empty()) {
    // The replay is built on a copy, so that line still holds only the common fields if the replay
    // has to be dropped.
    std::string replay = line;
    if (seeded) {
      addField(replay, "seed", std::to_string(*chance.seed));
      addField(replay, "answers", escapeValue(game.answers));
    } else {
      addField(replay, "clock", clockText(chance.clock));
      addField(replay, "rand", escapeValue(chance.generator));
      addField(replay, "words", escapeValue(game.answers));
    }
    // Wrong answers can repeat without end: such a game is kept, its replay not.
    if (game.answersComplete && (seeded || chance.clockComplete) &&
        replay.size() + 1 <= kLineLimit) {
      line = std::move(replay);
    } else {
      addField(line, "replay", "cut");
    }
  }
  line += '\n';
  return line;
}

std::string resultLine(const game_record& game, std::optional<std::uint32_t> seed,
                       std::string_view version, std::string_view end) {
  return resultLine(game, game_chance{seed, {}, true, {}}, version, end);
}

std::string clockText(const std::vector<std::uint32_t>& readings) {
  std::string text;
  std::int64_t before = 0;
  std::size_t i = 0;
  while (i < readings.size()) {
    // Steps are signed and 64 bits wide because a clock may go back, by as much as 4294967295.
    // Readings 10, 12, 14, 13 have the steps 10, 2, 2, -1 and become "10,2*2,-1".
    const std::int64_t step = std::int64_t{readings[i]} - before;
    std::size_t repeats = 1;
    while (i + repeats < readings.size() &&
           std::int64_t{readings[i + repeats]} - std::int64_t{readings[i + repeats - 1]} == step) {
      ++repeats;
    }
    if (!text.empty()) {
      text += ',';
    }
    text += std::to_string(step);
    if (repeats > 1) {
      text += '*';
      text += std::to_string(repeats);
    }
    // The next step counts from the last reading of the run, not from its first.
    before = std::int64_t{readings[i + repeats - 1]};
    i += repeats;
  }
  return text;
}

std::optional<std::vector<std::uint32_t>> readClockText(std::string_view text) {
  constexpr std::int64_t kLargest = 4294967295;
  std::vector<std::uint32_t> readings;
  std::int64_t reading = 0;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const std::size_t star = item.find('*');
    const std::optional<std::int64_t> step =
        readNumberIn<std::int64_t>(item.substr(0, star), -kLargest, kLargest);
    const std::optional<std::size_t> repeats =
        star == std::string_view::npos
            ? std::optional<std::size_t>(1)
            : readNumberIn<std::size_t>(item.substr(star + 1), 1, c_random::kReadingsLimit);
    // repeats is already at most kReadingsLimit, so the sum cannot overflow, and the check comes
    // before the loop so that a short text cannot make a huge vector.
    if (!step || !repeats || readings.size() + *repeats > c_random::kReadingsLimit) {
      return std::nullopt;
    }
    for (std::size_t i = 0; i < *repeats; ++i) {
      // Each repeat adds the step again, so "5*3" gives 5, 10, 15. The range is checked at each
      // one, which also keeps the sum far from overflowing 64 bits.
      reading += *step;
      if (reading < 0 || reading > kLargest) {
        return std::nullopt;
      }
      readings.push_back(static_cast<std::uint32_t>(reading));
    }
    if (comma == std::string_view::npos) {
      break;
    }
    text.remove_prefix(comma + 1);
    if (text.empty()) {
      return std::nullopt;  // A comma with no step after it.
    }
  }
  return readings;
}

std::optional<kept_game> readResultLine(std::string_view line) {
  if (line.ends_with('\r')) {
    line.remove_suffix(1);  // A line end that an editor on Windows wrote.
  }
  kept_game game;
  unsigned seen = 0;
  // Runs at least once, so an empty line is refused for its missing "=", and so is the empty field
  // after a trailing tab.
  while (true) {
    const std::size_t tab = line.find('\t');
    const std::string_view field = line.substr(0, tab);
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos || equals == 0) {
      return std::nullopt;
    }
    const std::string_view key = field.substr(0, equals);
    std::optional<std::string> value = unescapeValue(field.substr(equals + 1));
    if (!value) {
      return std::nullopt;
    }
    std::size_t known = 0;
    while (known < kKnown.size() && kKnown[known] != key) {
      ++known;
    }
    if (known == kKnown.size()) {
      // Unknown keys are not tracked in seen, so one given twice is kept twice, in the line's
      // order.
      game.others.emplace_back(key, std::move(*value));
    } else if ((seen & (1U << known)) != 0 || !take(game, known, *value)) {
      return std::nullopt;
    } else {
      seen |= 1U << known;
    }
    if (tab == std::string_view::npos) {
      break;
    }
    line.remove_prefix(tab + 1);
  }
  // One replay at most, whole: a seed with its answers, a clock with its
  // rand and words, or the word that it was cut.
  const unsigned replay = seen & (kSeeded | kClocked | kCut);
  // Only the set of fields counts, not their order. A seed without answers leaves 512, not the
  // 1536 of kSeeded, and is refused; 0, a line with no replay fields at all, is accepted.
  if ((seen & kRequired) != kRequired ||
      (replay != 0 && replay != kSeeded && replay != kClocked && replay != kCut)) {
    return std::nullopt;
  }
  return game;
}
