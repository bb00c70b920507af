#ifndef ARENA_RESULTS_RESULTS_DESK_H_
#define ARENA_RESULTS_RESULTS_DESK_H_

#include "results/room.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/game_chance.h"
#include "game/game_record.h"
#include "results/results_file.h"
#include "results/results_table.h"
#include "results/wall_clock.h"

// The hall of fame for one run of the program: whether a finished game is
// kept, the table of the best games, and a kept game played again. The
// results file is opened only when one of them needs it. What cannot be
// done, or may surprise, is told in whole lines that start with "arena: ".
class results_desk {
 public:
  // The results file named, or else the player's own (openResultsFile);
  // nullptr, with why, when there is none.
  using file_opener =
      std::function<std::unique_ptr<results_file>(const std::optional<std::string>&, std::string&)>;
  // Plays a kept game again from its chance and its answers; the exit status.
  using game_replay = std::function<int(const game_chance& chance, std::string_view answers)>;
  // Tells the player what went wrong, in one piece: standard error in the
  // program. Each line ends in a line end.
  using teller = std::function<void(const std::string& lines)>;

  // What the command line asks of the hall of fame.
  struct choices {
    std::optional<std::string> file;  // --results-file
    bool keepNothing = false;         // --no-results
    // Whether a player is told where their game was kept: not in the page,
    // which lists its kept games itself and has no command line.
    bool tellWhereKept = true;
  };

  // version: this arena's, written into every game kept.
  results_desk(file_opener open, choices chosen, const wall_clock& clock, std::string version,
               teller tell);

  // Runs the part of a keep that the game's end must not cut, its write:
  // the console's keepUnlessEnded, which holds such an end off meanwhile.
  using guard = std::function<void(const std::function<void()>& write)>;

  // Whether keep writes this game: a player's, or any game when a file is
  // named, but none with --no-results, nor one that ended before its hero
  // was made.
  bool keeps(const game_record& game, bool byPlayer) const;

  // Keeps a game that ended by itself (one that a signal or an error ended
  // never comes here), when keeps says so, its write run by guarded (when
  // given). Then, outside the guard, a player is told where it was kept and
  // how to see it again, as
  // "Kept as game 12, ranked 3: arena --results, arena --replay 12": that
  // reads the whole file, which an ending signal may cut.
  void keep(const game_record& game, const game_chance& chance, bool byPlayer,
            const guard& guarded = nullptr) const;
  void keep(const game_record& game, std::optional<std::uint32_t> seed, bool byPlayer) const;

  // Writes the table of the ten best games, or of all, newest first, to
  // out; the exit status: 0, or 1 when there is no file or it cannot be read.
  int show(bool all, std::ostream& out, const text_columns& columns) const;

  // Plays kept game number again with play, and keeps nothing; play's exit
  // status, or 1 when there is no such game to play.
  int replay(std::size_t number, const game_replay& play) const;

 private:
  // The file for showing and replaying; nullptr, once told why, when none.
  std::unique_ptr<results_file> openToRead() const;
  void tellAny(const std::string& lines) const;
  // The line that tells a player where their game was kept.
  std::string keptLine(const std::optional<std::size_t>& number,
                       const std::optional<std::size_t>& rank) const;

  const file_opener open_;
  const choices chosen_;
  const wall_clock& clock_;
  const std::string version_;
  const teller tell_;
};

#endif  // ARENA_RESULTS_RESULTS_DESK_H_
