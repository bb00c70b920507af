#ifndef ARENA_RESULTS_POSIX_PASSWORD_HOME_H_
#define ARENA_RESULTS_POSIX_PASSWORD_HOME_H_

#include "results/posix/room.h"

#include <sys/types.h>  // for uid_t

#include <cstdio>
#include <optional>
#include <string>

// The player's home folder in the password database, as a login shell would
// set HOME from it; nothing, with why, when there is none. It is asked only
// when HOME names no absolute folder.
//
// A game that carries glibc (a static PIE, ARENA_STATIC_C_LIBRARY) reads the
// password file alone, as the database's built-in "files" source does: any
// other source is a module that glibc would load beside itself, and a module
// brings a second C library into the process, which crashes it. A user whom
// only such a source knows then has no home here.
std::optional<std::string> passwordHome(std::string& why);

#if defined(__GLIBC__)
// The home folder of uid in a password file (the format of /etc/passwd, read
// from its start), or nothing, with why. Lines that are no entry, and those
// of the compat source (a name that begins with + or -), are passed over, as
// the files source passes them; an entry of up to 1 MiB is read whole.
std::optional<std::string> homeInPasswordFile(std::FILE* file, uid_t uid, std::string& why);
#endif

#endif  // ARENA_RESULTS_POSIX_PASSWORD_HOME_H_
