#include "results/hall_of_fame.h"

#include <ostream>
#include <utility>

#include "game/c_random.h"
#include "results/line_splitter.h"
#include "results/result_line.h"
#include "text/utf8.h"

hall_of_fame::hall_of_fame(results_file& file, const wall_clock& clock, std::string version)
    : file_(file), clock_(clock), version_(std::move(version)) {}

std::optional<std::string> hall_of_fame::keep(const game_record& game, const game_chance& chance,
                                              std::string* kept) {
  std::string line = resultLine(game, chance, version_, utcText(clock_.now()));
  std::optional<std::string> why = file_.append(line);
  if (kept != nullptr) {
    *kept = std::move(line);
  }
  return why;
}

std::optional<std::string> hall_of_fame::keep(const game_record& game,
                                              std::optional<std::uint32_t> seed) {
  return keep(game, game_chance{seed, {}, true, {}});
}

std::optional<hall_of_fame::place> hall_of_fame::placeOf(std::string_view line) const {
  if (line.ends_with('\n')) {
    line.remove_suffix(1);
  }
  const std::optional<kept_game> kept = readResultLine(line);
  if (!kept) {
    return std::nullopt;
  }
  // The games that rank before the line's: those strictly better, and those
  // alike that came before it (ranksBefore sets alike games by number).
  const numbered_game mine{0, *kept};
  std::size_t better = 0;
  std::size_t alike = 0;
  std::optional<place> found;  // Its rank counts the alike games before it alone.
  line_splitter lines([&](std::size_t number, std::string_view read) {
    const std::optional<kept_game> game = readResultLine(read);
    if (!game) {
      return;
    }
    const numbered_game entry{0, *game};
    if (ranksBefore(entry, mine)) {
      ++better;
    } else if (!ranksBefore(mine, entry)) {
      if (read == line) {
        found = place{number, alike};
      }
      ++alike;
    }
  });
  std::string why;
  const results_file::read_status status =
      file_.read([&lines](std::string_view bytes) { lines.feed(bytes); }, why);
  lines.finish();
  if (status == results_file::read_status::failed || !found) {
    return std::nullopt;
  }
  // A better game ranks before it wherever it stands in the file.
  found->rank += better + 1;
  return found;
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
      // The table needs no replays: a game takes a few bytes, however long
      // its line. It keeps only which replay the game has.
      game->answers.reset();
      if (game->clock) {
        game->clock.emplace();
      }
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
  if (game->replayCut) {
    errors << "arena: game " << number << " has no replay: its answers were too long to keep\n";
    return std::nullopt;
  }
  if (!game->seed && !game->clock) {
    errors << "arena: game " << number << " has no replay: an older arena kept it without one"
           << " (it was not seeded, or its answers were too long to keep)\n";
    return std::nullopt;
  }
  if (game->version != version_) {
    errors << "arena: game " << number << " was kept by arena " << printable(game->version)
           << ", and this is arena " << version_ << ": its replay may differ\n";
  }
  if (game->generator && *game->generator != c_random::generator()) {
    errors << "arena: game " << number << " was drawn by the rand of "
           << printable(*game->generator) << ", and this arena's is that of "
           << c_random::generator() << ": its replay may differ\n";
  }
  return game;
}
