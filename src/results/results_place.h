#ifndef ARENA_RESULTS_RESULTS_PLACE_H_
#define ARENA_RESULTS_RESULTS_PLACE_H_

#include "results/room.h"

#include <memory>
#include <optional>
#include <string>

#include "results/results_file.h"

// The results file of the platform that the game is built for: the one
// named, or else the player's own place for it (see the manual's FILES).
// Each platform's room (posix/, windows/, web/) defines it, and the build
// compiles exactly one. nullptr, with why, when there is no such place.
std::unique_ptr<results_file> openResultsFile(const std::optional<std::string>& named,
                                              std::string& why);

#endif  // ARENA_RESULTS_RESULTS_PLACE_H_
