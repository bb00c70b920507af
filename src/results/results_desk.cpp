#include "results/results_desk.h"

#include <sstream>
#include <utility>

#include "results/hall_of_fame.h"

results_desk::results_desk(file_opener open, choices chosen, const wall_clock& clock,
                           std::string version, teller tell)
    : open_(std::move(open)),
      chosen_(std::move(chosen)),
      clock_(clock),
      version_(std::move(version)),
      tell_(std::move(tell)) {}

void results_desk::keep(const game_record& game, std::optional<std::uint32_t> seed,
                        bool byPlayer) const {
  if (chosen_.keepNothing || !game.heroCreated || !(byPlayer || chosen_.file)) {
    return;
  }
  std::string why;
  const std::unique_ptr<results_file> file = open_(chosen_.file, why);
  if (file) {
    hall_of_fame hall(*file, clock_, version_);
    why = hall.keep(game, seed).value_or("");
  }
  if (!why.empty()) {
    tell_("arena: the result was not kept: " + why + "\n");
  }
}

void results_desk::tellAny(const std::string& lines) const {
  if (!lines.empty()) {
    tell_(lines);
  }
}

std::unique_ptr<results_file> results_desk::openToRead() const {
  std::string why;
  std::unique_ptr<results_file> file = open_(chosen_.file, why);
  if (!file) {
    tell_("arena: no results file: " + why + "\n");
  }
  return file;
}

int results_desk::show(bool all, std::ostream& out, const text_columns& columns) const {
  const std::unique_ptr<results_file> file = openToRead();
  if (!file) {
    return 1;
  }
  const hall_of_fame hall(*file, clock_, version_);
  std::ostringstream errors;
  const int status = hall.show(all, out, errors, columns);
  tellAny(errors.str());
  return status;
}

int results_desk::replay(std::size_t number, const game_replay& play) const {
  const std::unique_ptr<results_file> file = openToRead();
  if (!file) {
    return 1;
  }
  const hall_of_fame hall(*file, clock_, version_);
  std::ostringstream errors;
  const std::optional<kept_game> kept = hall.replayOf(number, errors);
  tellAny(errors.str());
  if (!kept) {
    return 1;
  }
  return play(*kept->seed, *kept->answers);
}
