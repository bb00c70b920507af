#ifndef ARENA_SYSTEM_POSIX_PPOLL_BY_SELECT_H_
#define ARENA_SYSTEM_POSIX_PPOLL_BY_SELECT_H_

#include "system/posix/room.h"

#include <poll.h>  // for pollfd, nfds_t

#include <csignal>
#include <ctime>

// ppoll through pselect, for the systems that have no ppoll (macOS): waits
// until one of fds is readable (POLLIN asked) or writable (POLLOUT asked), a
// signal that mask lets in comes, or timeout ends (nullptr: no end). Sets
// every entry's revents, 0 for an entry that is not ready or whose fd is
// negative, and returns how many entries are ready; -1 with pselect's errno
// when the wait fails or a signal came. Plain POSIX, so built and tested on
// every POSIX system, though only macOS's system calls wait by it. Each fd must
// be below FD_SETSIZE, as the console's few descriptors are.
int ppollBySelect(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask);

#endif  // ARENA_SYSTEM_POSIX_PPOLL_BY_SELECT_H_
