#include "results/hall_of_fame.h"

#include <algorithm>
#include <deque>
#include <ostream>
#include <queue>
#include <utility>

#include "game/c_random.h"
#include "results/line_splitter.h"
#include "results/result_line.h"
#include "text/utf8.h"

namespace {

// A game of the table of all games while it is ranked: first its rank key
// and its place among the games read, then its rank there instead of its key.
struct ranked_game {
  std::uint64_t key = 0;
  std::uint64_t place = 0;
};
static_assert(sizeof(ranked_game) <= 16, "the table of all games holds 16 bytes a game");

// Where the second reading of the table of all games starts a part: every
// kGamesInPart games, the line of the first, its number and its place.
struct part_start {
  std::uint64_t byte = 0;
  std::size_t number = 0;
  std::uint64_t place = 0;
};
constexpr std::uint64_t kGamesInPart = 1024;

// The best limit games of those given to offer, and no more, held in a heap
// whose top is the last of them.
class best_games {
 public:
  explicit best_games(std::size_t limit) : limit_(limit) {}

  void offer(numbered_game game) {
    if (heap_.size() < limit_) {
      heap_.push(std::move(game));
    } else if (limit_ > 0 && ranksBefore(game, heap_.top())) {
      heap_.pop();
      heap_.push(std::move(game));
    }
  }

  std::vector<numbered_game> taken() && {
    std::vector<numbered_game> games;
    games.reserve(heap_.size());
    while (!heap_.empty()) {
      games.push_back(heap_.top());
      heap_.pop();
    }
    return games;
  }

 private:
  struct later {
    bool operator()(const numbered_game& a, const numbered_game& b) const {
      return ranksBefore(a, b);
    }
  };
  std::size_t limit_;
  std::priority_queue<numbered_game, std::vector<numbered_game>, later> heap_;
};

// The table needs no replays: a game takes a few bytes, however long its
// line. It keeps only which replay the game has.
numbered_game withoutReplay(std::size_t number, kept_game&& game) {
  game.answers.reset();
  if (game.clock) {
    game.clock.emplace();
  }
  game.others.clear();
  return {number, std::move(game)};
}

}  // namespace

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

hall_of_fame::reading hall_of_fame::read(std::optional<std::size_t> only, std::ostream& errors,
                                         const game_taker& take) const {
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
    take(number, lines.lineStart(), std::move(*game));
  });
  std::string why;
  const results_file::read_status status = file_.read(
      [&lines, &found](std::string_view bytes) {
        found.bytes += bytes.size();
        lines.feed(bytes);
      },
      why);
  lines.finish();
  if (status == results_file::read_status::failed) {
    errors << "arena: cannot read " << file_.where() << ": " << why << '\n';
    found.readable = false;
    return found;
  }
  const bool unendedAsked = lines.unended() > 0 && (!only || lines.unendedNumber() == *only);
  const std::size_t skipped =
      unreadable + (only ? 0 : lines.overlong()) + (unendedAsked ? lines.unended() : 0);
  if (skipped > 0) {
    errors << "arena: skipped " << skipped << (skipped == 1 ? " line" : " lines")
           << " that cannot be read in " << file_.where() << '\n';
  }
  return found;
}

int hall_of_fame::show(bool all, std::ostream& out, std::ostream& errors,
                       const text_columns& columns) const {
  if (all) {
    return showAll(out, errors, columns);
  }
  best_games best(kTopGames);
  const reading found =
      read(std::nullopt, errors, [&best](std::size_t number, std::uint64_t, kept_game&& game) {
        best.offer(withoutReplay(number, std::move(game)));
      });
  if (!found.readable) {
    return 1;
  }
  const std::vector<numbered_game> games = std::move(best).taken();
  if (games.empty()) {
    out << "No game is kept in " << file_.where() << " yet.\n";
    return 0;
  }
  out << topGamesTable(games, kTopGames, columns);
  return 0;
}

int hall_of_fame::showAll(std::ostream& out, std::ostream& errors,
                          const text_columns& columns) const {
  // The first reading: what ranks each game, and where its parts start.
  // A deque grows a block at a time, so that it never holds twice its games.
  std::deque<ranked_game> games;
  std::vector<part_start> parts;
  const reading found = read(std::nullopt, errors,
                             [&](std::size_t number, std::uint64_t lineStart, kept_game&& game) {
                               if (games.size() % kGamesInPart == 0) {
                                 parts.push_back({lineStart, number, games.size()});
                               }
                               games.push_back({rankKey(game), games.size()});
                             });
  if (!found.readable) {
    return 1;
  }
  if (games.empty()) {
    out << "No game is kept in " << file_.where() << " yet.\n";
    return 0;
  }
  std::sort(games.begin(), games.end(), [](const ranked_game& a, const ranked_game& b) {
    return a.key != b.key ? a.key < b.key : a.place < b.place;
  });
  for (std::size_t rank = 0; rank < games.size(); ++rank) {
    games[rank].key = rank + 1;
  }
  // Each game back in its place, so that games[at].key is its rank.
  for (std::size_t at = 0; at < games.size(); ++at) {
    while (games[at].place != at) {
      std::swap(games[at], games[static_cast<std::size_t>(games[at].place)]);
    }
  }
  // The second reading: the parts from the last, each one's lines the
  // newest first. Only the bytes of the first reading are read: a game
  // kept since is in neither.
  out << tableHeading();
  std::vector<std::string> rows;
  for (std::size_t part = parts.size(); part-- > 0;) {
    const part_start& start = parts[part];
    const std::uint64_t end = part + 1 < parts.size() ? parts[part + 1].byte : found.bytes;
    std::uint64_t at = start.place;
    rows.clear();
    line_splitter lines(
        [&](std::size_t number, std::string_view line) {
          std::optional<kept_game> game = readResultLine(line);
          // A file changed between the readings shows no game it did not rank.
          if (!game || at >= games.size()) {
            return;
          }
          rows.push_back(tableRow(static_cast<std::size_t>(games[static_cast<std::size_t>(at)].key),
                                  withoutReplay(number, std::move(*game)), columns));
          ++at;
        },
        start.number);
    std::string why;
    const results_file::read_status status = file_.readPart(
        start.byte, end - start.byte, [&lines](std::string_view bytes) { lines.feed(bytes); }, why);
    lines.finish();
    if (status != results_file::read_status::read) {
      errors << "arena: cannot read " << file_.where()
             << " again: " << (status == results_file::read_status::missing ? "it is gone" : why)
             << '\n';
      return 1;
    }
    for (std::size_t row = rows.size(); row-- > 0;) {
      out << rows[row];
    }
  }
  return 0;
}

std::optional<kept_game> hall_of_fame::replayOf(std::size_t number, std::ostream& errors) const {
  std::optional<kept_game> game;
  const reading found = read(number, errors, [&game](std::size_t, std::uint64_t, kept_game&& read) {
    game = std::move(read);
  });
  if (!found.readable) {
    return std::nullopt;
  }
  if (!game) {
    errors << "arena: " << file_.where() << " has no game " << number << '\n';
    return std::nullopt;
  }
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
