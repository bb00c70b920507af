#include "results/hall_of_fame.h"

#include <ostream>
#include <utility>

#include "results/line_splitter.h"
#include "results/result_line.h"
#include "text/utf8.h"

hall_of_fame::hall_of_fame(results_file& file, const wall_clock& clock, std::string version)
    : file_(file), clock_(clock), version_(std::move(version)) {}

std::optional<std::string> hall_of_fame::keep(const game_record& game,
                                              std::optional<std::uint32_t> seed) {
  return file_.append(resultLine(game, seed, version_, utcText(clock_.now())));
}

hall_of_fame::reading hall_of_fame::read(std::optional<std::size_t> only,
                                         std::ostream& errors) const {
  reading found;
  std::size_t unreadable = 0;
  line_splitter lines([&](std::size_t number, std::string_view line) {
    if (only && number != *only) {
      return;
    }
    std::optional<kept_game> game = readResultLine(line);
    if (!game) {
      ++unreadable;
      return;
    }
    if (!only) {
      // The table needs no replays: a game takes a few bytes, however long its line.
      game->answers.reset();
      game->others.clear();
    }
    found.games.push_back({number, std::move(*game)});
  });
  std::string why;
  const results_file::read_status status =
      file_.read([&lines](std::string_view bytes) { lines.feed(bytes); }, why);
  lines.finish();
  if (status == results_file::read_status::failed) {
    errors << "arena: cannot read " << file_.where() << ": " << why << '\n';
    found.readable = false;
    return found;
  }
  const std::size_t skipped = unreadable + (only ? 0 : lines.overlong());
  if (skipped > 0) {
    errors << "arena: skipped " << skipped << (skipped == 1 ? " line" : " lines")
           << " that cannot be read in " << file_.where() << '\n';
  }
  return found;
}

int hall_of_fame::show(bool all, std::ostream& out, std::ostream& errors,
                       const text_columns& columns) const {
  const reading found = read(std::nullopt, errors);
  if (!found.readable) {
    return 1;
  }
  if (found.games.empty()) {
    out << "No game is kept in " << file_.where() << " yet.\n";
    return 0;
  }
  out << (all ? allGamesTable(found.games, columns)
              : topGamesTable(found.games, kTopGames, columns));
  return 0;
}

std::optional<kept_game> hall_of_fame::replayOf(std::size_t number, std::ostream& errors) const {
  reading found = read(number, errors);
  if (!found.readable) {
    return std::nullopt;
  }
  if (found.games.empty()) {
    errors << "arena: " << file_.where() << " has no game " << number << '\n';
    return std::nullopt;
  }
  std::optional<kept_game> game(std::move(found.games.front().game));
  if (!game->seed) {
    errors << "arena: game " << number << " has no replay: it was not seeded, or its answers"
           << " were too long to keep\n";
    return std::nullopt;
  }
  if (game->version != version_) {
    errors << "arena: game " << number << " was kept by arena " << printable(game->version)
           << ", and this is arena " << version_ << ": its replay may differ\n";
  }
  return game;
}
