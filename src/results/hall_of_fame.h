#ifndef ARENA_RESULTS_HALL_OF_FAME_H_
#define ARENA_RESULTS_HALL_OF_FAME_H_

#include "results/room.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_chance.h"
#include "game/game_record.h"
#include "results/kept_game.h"
#include "results/results_file.h"
#include "results/results_table.h"
#include "results/wall_clock.h"

// The games kept in one results file: keeping a finished game, the table of
// the best, and a kept game for its replay. A reader passes over every line
// that it cannot read, and says on errors how many it passed over.
class hall_of_fame {
 public:
  // version: this arena's, written into every line kept.
  hall_of_fame(results_file& file, const wall_clock& clock, std::string version);

  // Keeps a finished game, with its replay when its chance is known (see
  // resultLine). Empty when kept; otherwise why not, in a few words. kept,
  // when given, receives the line written.
  std::optional<std::string> keep(const game_record& game, const game_chance& chance,
                                  std::string* kept = nullptr);
  std::optional<std::string> keep(const game_record& game, std::optional<std::uint32_t> seed);

  // Where a line that this hall kept stands now: its game's number (the
  // last line of the file that is this one) and its rank, found in one
  // read of the file; empty when it is not there or cannot be read.
  struct place {
    std::size_t number = 0;
    std::size_t rank = 0;
  };
  std::optional<place> placeOf(std::string_view line) const;

  // Writes the table of the ten best games, or of all, newest first, to
  // out; the exit status: 0, or 1 when the file cannot be read. Its memory
  // is bounded whatever the file's size: the ten best are the only games
  // held; for all of them, a first reading holds 16 bytes a game (what
  // ranks it), and a second reads the file again, a part at a time from
  // its end, to write the newest first.
  int show(bool all, std::ostream& out, std::ostream& errors, const text_columns& columns) const;

  // Kept game number (its line in the file, from 1) with its replay: a seed
  // or clock readings, and answers; empty, with the reason on errors, when
  // there is no such game or it has no replay. A game kept by another
  // version, or drawn by another C library's rand, comes with a notice.
  std::optional<kept_game> replayOf(std::size_t number, std::ostream& errors) const;

  static constexpr std::size_t kTopGames = 10;

 private:
  // A reading of the file: each game that it can read, with where its line
  // starts, goes to take.
  using game_taker =
      std::function<void(std::size_t number, std::uint64_t lineStart, kept_game&& game)>;
  struct reading {
    bool readable = true;
    std::uint64_t bytes = 0;  // How many bytes it read.
  };
  // Every game readable, or only game number only, with its replay; says
  // on errors what it skipped, or why it could not read.
  reading read(std::optional<std::size_t> only, std::ostream& errors, const game_taker& take) const;
  int showAll(std::ostream& out, std::ostream& errors, const text_columns& columns) const;

  results_file& file_;
  const wall_clock& clock_;
  const std::string version_;
};

#endif  // ARENA_RESULTS_HALL_OF_FAME_H_
