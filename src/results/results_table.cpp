#include "results/results_table.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <tuple>

#include "game/c_random.h"
#include "results/result_line.h"
#include "text/utf8.h"

namespace {

constexpr int kNameColumns = 10;

int stagesCleared(const kept_game& game) {
  return game.result == game_result::victory ? kLastStage : std::max(game.stage - 1, 0);
}

// 2026-12-18T22:48:05Z as 2026-12-18: the day, so that the seed fits.
std::string shownEnd(const std::string& end) { return end.substr(0, 10); }

// The level gives its columns to the replay: the stage and the turns tell a
// game's rank, and a seed takes ten.
std::string heading() {
  return "Rank  Name        Result   Stage   Turns  Ended (UTC)  Game  Replay\n";
}

}  // namespace

std::string replayMark(const kept_game& game) {
  if (game.seed) {
    return std::to_string(*game.seed);
  }
  if (game.clock) {
    return game.generator == c_random::generator() ? "clock" : "elsewhere";
  }
  return game.replayCut ? "too long" : "old line";
}

namespace {

std::string row(std::size_t rank, const numbered_game& entry, const text_columns& columns) {
  const kept_game& game = entry.game;
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "%5d  %6d  %-11s  %4zu  %s", game.stage, game.turns,
                shownEnd(game.end).c_str(), entry.number, replayMark(game).c_str());
  char start[32];
  std::snprintf(start, sizeof start, "%4zu  ", rank);
  std::string result(resultName(game.result));
  result.resize(7, ' ');
  return start + tableName(game.name, kNameColumns, columns) + "  " + result + "  " + numbers +
         "\n";
}

// The games from the best, as places in games: only small indices move.
std::vector<std::size_t> ranked(const std::vector<numbered_game>& games) {
  std::vector<std::size_t> order(games.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  std::stable_sort(order.begin(), order.end(), [&games](std::size_t a, std::size_t b) {
    return ranksBefore(games[a], games[b]);
  });
  return order;
}

}  // namespace

bool ranksBefore(const numbered_game& a, const numbered_game& b) {
  return std::make_tuple(rankKey(a.game), a.number) < std::make_tuple(rankKey(b.game), b.number);
}

std::uint64_t rankKey(const kept_game& game) {
  // From the top bit down: no victory (1 bit), the stages not cleared (3
  // bits, 0 to 5), the turns (20 bits, at most kMostTurns) and the HP
  // below the most that an int holds (32 bits), so that more HP is less.
  const auto notVictory = static_cast<std::uint64_t>(game.result == game_result::victory ? 0 : 1);
  const auto notCleared =
      static_cast<std::uint64_t>(kLastStage - std::clamp(stagesCleared(game), 0, kLastStage));
  const auto turns = static_cast<std::uint64_t>(std::clamp(game.turns, 0, kMostTurns));
  const auto hpBelowMost = static_cast<std::uint64_t>(
      std::int64_t{std::numeric_limits<std::int32_t>::max()} - std::int64_t{game.hp});
  return (notVictory << 55U) | (notCleared << 52U) | (turns << 32U) | hpBelowMost;
}

std::string tableHeading() { return heading(); }

std::string tableRow(std::size_t rank, const numbered_game& entry, const text_columns& columns) {
  return row(rank, entry, columns);
}

std::string tableName(std::string_view name, int width, const text_columns& columns) {
  const std::string safe = printable(name);
  std::string_view rest = safe;
  std::string shown;
  int used = 0;
  while (!rest.empty()) {
    // Printable text is whole characters only.
    const std::string_view character = rest.substr(0, decodeCharacter(rest).length);
    const int wide = columns(character);
    if (used + wide > width) {
      break;
    }
    shown += character;
    used += wide;
    rest.remove_prefix(character.size());
  }
  shown.append(static_cast<std::size_t>(width - used), ' ');
  return shown;
}

std::string topGamesTable(const std::vector<numbered_game>& games, std::size_t limit,
                          const text_columns& columns) {
  const std::vector<std::size_t> order = ranked(games);
  std::string table = heading();
  for (std::size_t i = 0; i < order.size() && i < limit; ++i) {
    table += row(i + 1, games[order[i]], columns);
  }
  return table;
}

std::string allGamesTable(const std::vector<numbered_game>& games, const text_columns& columns) {
  const std::vector<std::size_t> order = ranked(games);
  std::vector<std::size_t> rankOf(games.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    rankOf[order[i]] = i + 1;
  }
  std::vector<std::size_t> newestFirst(games.size());
  for (std::size_t i = 0; i < newestFirst.size(); ++i) {
    newestFirst[i] = i;
  }
  std::sort(newestFirst.begin(), newestFirst.end(),
            [&games](std::size_t a, std::size_t b) { return games[a].number > games[b].number; });
  std::string table = heading();
  for (const std::size_t place : newestFirst) {
    table += row(rankOf[place], games[place], columns);
  }
  return table;
}
