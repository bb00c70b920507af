/*
 * Looks the real user's home folder up in the password database, in one of two ways picked when it
 * is compiled: a scan of /etc/passwd by homeInPasswordFile, or a query to getpwuid_r. Both hand
 * the C library a buffer that doubles when an entry does not fit, and both put words in why only
 * when they return nothing.
 */
#include "results/posix/password_home.h"

#include <pwd.h>     // for fgetpwent_r, getpwuid_r
#include <unistd.h>  // for getuid, sysconf

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kFirstRoom = 16384;
// Room doubles only while it is below this: 16384 takes six doublings to reach 1048576, and a
// further ERANGE is then reported as an error.
constexpr std::size_t kMostRoom = std::size_t{1} << 20;
constexpr const char* kNoEntry = "the password database has no entry for this user";

}  // namespace

#if defined(__GLIBC__)

std::optional<std::string> homeInPasswordFile(std::FILE* file, uid_t uid, std::string& why) {
  std::vector<char> room(kFirstRoom);
  std::rewind(file);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int error = fgetpwent_r(file, &entry, room.data(), room.size(), &found);
    if (error == ERANGE && room.size() < kMostRoom) {
      // An entry longer than the room: read the file again with more, from
      // its start, wherever a C library leaves a line that did not fit.
      room.resize(room.size() * 2);
      std::rewind(file);
      continue;
    }
    // glibc gives ENOENT at the end of the file, so no entry before it matched.
    if (error == ENOENT || (error == 0 && found == nullptr)) {
      why = kNoEntry;
      return std::nullopt;
    }
    if (error != 0) {
      why = std::string("cannot read the password file: ") + std::strerror(error);
      return std::nullopt;
    }
    // A name that begins with + or - is a line of the compat source, which
    // the files source passes over.
    const bool compat =
        entry.pw_name != nullptr && (entry.pw_name[0] == '+' || entry.pw_name[0] == '-');
    // The entry's strings lie in room, so the folder is copied out before room is freed.
    if (entry.pw_uid == uid && !compat && entry.pw_dir != nullptr) {
      return std::string(entry.pw_dir);
    }
  }
}

#endif

#if defined(__GLIBC__) && defined(ARENA_STATIC_C_LIBRARY)

std::optional<std::string> passwordHome(std::string& why) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen("/etc/passwd", "re"),
                                                             std::fclose);
  if (!file) {
    why = std::string("cannot read /etc/passwd: ") + std::strerror(errno);
    return std::nullopt;
  }
  return homeInPasswordFile(file.get(), getuid(), why);
}

#else

std::optional<std::string> passwordHome(std::string& why) {
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no size to suggest.
  std::vector<char> room(suggested > 0 ? static_cast<std::size_t>(suggested) : kFirstRoom);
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
    // getpwuid_r returns 0 with a null result when no entry matches, so error alone does not tell.
    if (found == nullptr || entry.pw_dir == nullptr) {
      why = kNoEntry;
      return std::nullopt;
    }
    return std::string(entry.pw_dir);
  }
}

#endif
