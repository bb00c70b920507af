#include "results/results_place.h"

#include <cstdlib>

#include "results/posix/posix_results_file.h"

namespace {

// An environment variable's value, when it is set and not empty.
std::optional<std::string> setting(const char* name) {
  const char* const value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    return std::nullopt;
  }
  return std::string(value);
}

}  // namespace

// The XDG base directories' place for state that outlives a run:
// $XDG_STATE_HOME, when it names an absolute folder, or else ~/.local/state.
std::unique_ptr<results_file> openResultsFile(const std::optional<std::string>& named,
                                              std::string& why) {
  if (named) {
    return std::make_unique<posix_results_file>(*named, "");
  }
  std::optional<std::string> state = setting("XDG_STATE_HOME");
  if (!state || state->front() != '/') {
    const std::optional<std::string> home = setting("HOME");
    if (!home) {
      why = "HOME is not set, and XDG_STATE_HOME names no absolute folder";
      return nullptr;
    }
    state = *home + "/.local/state";
  }
  const std::string folder = *state + "/arena";
  return std::make_unique<posix_results_file>(folder + "/results", folder);
}
