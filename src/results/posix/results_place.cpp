#include "results/results_place.h"

#include <pwd.h>     // for getpwuid_r
#include <unistd.h>  // for getuid, sysconf

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "results/posix/posix_results_file.h"
#include "results/posix/state_folder.h"

namespace {

// The player's home folder in the password database, as a login shell
// would set HOME from it.
std::optional<std::string> passwordHome(std::string& why) {
  constexpr std::size_t kMostRoom = std::size_t{1} << 20;
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> room(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int error = getpwuid_r(getuid(), &entry, room.data(), room.size(), &found);
    if (error == EINTR) {
      continue;
    }
    if (error == ERANGE && room.size() < kMostRoom) {
      room.resize(room.size() * 2);
      continue;
    }
    if (error != 0) {
      why = std::string("getpwuid_r cannot look the user up in the password database: ") +
            std::strerror(error);
      return std::nullopt;
    }
    if (found == nullptr || entry.pw_dir == nullptr) {
      why = "the password database has no entry for this user";
      return std::nullopt;
    }
    return std::string(entry.pw_dir);
  }
}

}  // namespace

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
