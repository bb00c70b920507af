#ifndef ARENA_RESULTS_RESULTS_TABLE_H_
#define ARENA_RESULTS_RESULTS_TABLE_H_

#include "results/room.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "results/kept_game.h"

// A kept game and its number: its line in the results file, from 1.
struct numbered_game {
  std::size_t number = 0;
  kept_game game;
};

// The best games first: victories, then more stages cleared, fewer turns,
// more HP left, and the earlier game of two alike.
bool ranksBefore(const numbered_game& a, const numbered_game& b);

// All that ranks a game but its number, in 56 bits: of two games, the one
// with the smaller key ranks first, and the earlier of two keys alike.
std::uint64_t rankKey(const kept_game& game);

// How many columns text takes where the table is shown.
using text_columns = std::function<int(std::string_view text)>;

// The table of the games, for people: a heading line, then one line a game
// with its rank, name, result, stage, turns, day of its end (UTC), number
// and replay (see replayMark).
// Top: the best games, at most limit of them. All: every game, newest (the
// last kept) first. Each line fits 80 columns: a name is cut to 10 columns,
// and its control characters and bytes that are no UTF-8 are shown as "?".
std::string topGamesTable(const std::vector<numbered_game>& games, std::size_t limit,
                          const text_columns& columns);
std::string allGamesTable(const std::vector<numbered_game>& games, const text_columns& columns);

// What the table's last column says of a game's replay: a seeded game's
// seed; "clock" for an unseeded game that this arena's C library replays;
// and for one that cannot replay, "elsewhere" (another C library drew it),
// "too long" (its answers were too long to keep) or "old line" (an arena
// that kept the replays of seeded games alone kept it).
std::string replayMark(const kept_game& game);

// The parts of a table, for one made a game at a time: its heading line,
// and the line of one game with its rank.
std::string tableHeading();
std::string tableRow(std::size_t rank, const numbered_game& entry, const text_columns& columns);

// A name as the table shows it: "?" for what cannot be shown, cut to at most
// width columns, then padded with blanks to width.
std::string tableName(std::string_view name, int width, const text_columns& columns);

#endif  // ARENA_RESULTS_RESULTS_TABLE_H_
