#include "results/results_place.h"

#include <cstdlib>

#include "results/posix/password_home.h"
#include "results/posix/posix_results_file.h"
#include "results/posix/state_folder.h"

std::unique_ptr<results_file> openResultsFile(const std::optional<std::string>& named,
                                              std::string& why) {
  if (named) {
    return std::make_unique<posix_results_file>(*named, "");
  }
  const player_settings settings{[](const char* name) { return std::getenv(name); }, passwordHome};
  // XDG_STATE_HOME, and the folders above it, may be made, as the base
  // directories' rules ask; a home folder is never made.
  std::string home;
  const std::optional<std::string> state = stateFolder(settings, why, &home);
  if (!state) {
    return nullptr;
  }
  const std::string folder = *state + "/arena";
  return std::make_unique<posix_results_file>(folder + "/results", folder, home);
}
