/*
 * Connects one run of the program to the results file: it keeps a finished game, shows the table
 * or plays a kept game again. Each call opens the file anew through open_ and puts a hall_of_fame
 * over it for the actual work, so no open file is held between calls. Failures go to tell_ as
 * text; show and replay also turn them into an exit status, while keep returns nothing.
 */
#include "results/results_desk.h"

#include <functional>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "results/hall_of_fame.h"
#include "text/utf8.h"

// clock is held by reference, so it must outlive the desk; the other arguments are moved into it.
results_desk::results_desk(file_opener open, choices chosen, const wall_clock& clock,
                           std::string version, teller tell)
    : open_(std::move(open)),
      chosen_(std::move(chosen)),
      clock_(clock),
      version_(std::move(version)),
      tell_(std::move(tell)) {}

namespace {

// A file's name as a shell reads it back: in single quotes unless it is
// plain, and shown by the name rule, so that a terminal is driven by nothing
// that the name holds.
std::string forTheShell(const std::string& name) {
  // An empty name is not plain: it has to come out as '' or the shell would see no argument.
  const bool plain = !name.empty() && name.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789/._-+,:@%") == std::string::npos;
  if (plain) {
    return name;
  }
  std::string quoted = "'";
  for (const char c : printable(name)) {
    // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped one and
    // opens them again: it's becomes 'it'\''s'.
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

}  // namespace

void results_desk::keep(const game_record& game, std::optional<std::uint32_t> seed,
                        bool byPlayer) const {
  keep(game, game_chance{seed, {}, true, {}}, byPlayer);
}

bool results_desk::keeps(const game_record& game, bool byPlayer) const {
  return !chosen_.keepNothing && game.heroCreated && (byPlayer || chosen_.file);
}

void results_desk::keep(const game_record& game, const game_chance& chance, bool byPlayer,
                        const guard& guarded) const {
  if (!keeps(game, byPlayer)) {
    return;
  }
  // These live outside write because placeOf needs them after it has run. file comes before hall
  // so that it is destroyed after the hall built on it.
  std::unique_ptr<results_file> file;
  std::optional<hall_of_fame> hall;
  std::string line;
  bool kept = false;
  const std::function<void()> write = [&] {
    std::string why;
    file = open_(chosen_.file, why);
    if (!file) {
      tell_("arena: the result was not kept: " + why + "\n");
      return;
    }
    // No reason back means that the game was kept. line then serves to find the game again in
    // placeOf.
    why = hall.emplace(*file, clock_, version_).keep(game, chance, &line).value_or("");
    if (!why.empty()) {
      tell_("arena: the result was not kept: " + why + "\n");
      return;
    }
    kept = true;
  };
  if (guarded) {
    guarded(write);
  } else {
    write();
  }
  // kept is set only as the last step of write, so after a failed open or a failed keep the player
  // gets the error alone.
  if (kept && hall && byPlayer && chosen_.tellWhereKept) {
    const std::optional<hall_of_fame::place> place = hall->placeOf(line);
    tell_(place ? keptLine(place->number, place->rank) : keptLine(std::nullopt, std::nullopt));
  }
}

std::string results_desk::keptLine(const std::optional<std::size_t>& number,
                                   const std::optional<std::size_t>& rank) const {
  const std::string file = chosen_.file ? " --results-file " + forTheShell(*chosen_.file) : "";
  if (!number) {
    return "Kept: arena --results" + file + "\n";
  }
  const std::string game = std::to_string(*number);
  return "Kept as game " + game + (rank ? ", ranked " + std::to_string(*rank) : "") +
         ": arena --results" + file + ", arena --replay " + game + file + "\n";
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
  // The messages are collected so that tell_ gets them in one piece, after the table has gone to
  // out.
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
  // A game read by readResultLine has either a seed or a clock with its generator, never both;
  // what it lacks stays empty in chance.
  game_chance chance;
  chance.seed = kept->seed;
  chance.clock = kept->clock.value_or(std::vector<std::uint32_t>{});
  chance.generator = kept->generator.value_or("");
  // answers must be set here. readResultLine accepts a seed or a clock only together with its
  // answers, so a game that has either has them too.
  return play(chance, *kept->answers);
}
