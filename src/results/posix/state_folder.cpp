/*
 * Picks the state folder by trying XDG_STATE_HOME, then HOME, then the password database, which is
 * asked only when HOME fails the test in absolute.
 */
#include "results/posix/state_folder.h"

namespace {

// A folder named by an environment variable or the password database, when
// it is an absolute one.
std::optional<std::string> absolute(const char* folder) {
  // An empty value fails here too, as its first character is the terminator.
  if (folder == nullptr || *folder != '/') {
    return std::nullopt;
  }
  return std::string(folder);
}

}  // namespace

std::optional<std::string> stateFolder(const player_settings& settings, std::string& why,
                                       std::string* home) {
  if (std::optional<std::string> state = absolute(settings.variable("XDG_STATE_HOME"))) {
    return state;
  }
  std::optional<std::string> found = absolute(settings.variable("HOME"));
  if (!found) {
    std::string unknown;
    found = settings.passwordHome(unknown);
    if (!found || !absolute(found->c_str())) {
      why = "neither XDG_STATE_HOME nor HOME names an absolute folder, and " +
            (found ? "the password database names no absolute home folder for this user" : unknown);
      return std::nullopt;
    }
  }
  // Left untouched when XDG_STATE_HOME decides, so a caller's empty string stays empty then.
  if (home != nullptr) {
    *home = *found;
  }
  return *found + "/.local/state";
}
