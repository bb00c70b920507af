#ifndef ARENA_RESULTS_POSIX_STATE_FOLDER_H_
#define ARENA_RESULTS_POSIX_STATE_FOLDER_H_

#include "results/posix/room.h"

#include <functional>
#include <optional>
#include <string>

// What the player's place for state is found from: the program's own
// environment and the password database, or a test's.
struct player_settings {
  // An environment variable's value, or nullptr when it is not set.
  std::function<const char*(const char* name)> variable;
  // The home folder that the password database gives the player; nothing,
  // with why, when it gives none.
  std::function<std::optional<std::string>(std::string& why)> passwordHome;
};

// The folder for state that outlives a run, by the XDG base directories:
// $XDG_STATE_HOME when it names an absolute folder, or else ~/.local/state,
// where ~ is $HOME when it names an absolute folder, or else the player's
// home in the password database. A relative folder is never used, as it
// would be one of whatever folder the game was started in. Nothing, with
// why, when there is none. When the folder lies below the home folder, home
// (if given) is set to it: a home must be there already, and is never made.
std::optional<std::string> stateFolder(const player_settings& settings, std::string& why,
                                       std::string* home = nullptr);

#endif  // ARENA_RESULTS_POSIX_STATE_FOLDER_H_
