/*
 * Builds two descriptor sets from the entries, waits once in pselect, and turns what it leaves in
 * them into revents.
 */
#include "system/posix/ppoll_by_select.h"

#include <sys/select.h>  // for pselect

int ppollBySelect(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
  fd_set readable;
  fd_set writable;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  // Stays -1 when no entry has an fd of 0 or more: pselect then looks at none and just waits.
  int highest = -1;
  for (nfds_t i = 0; i < count; ++i) {
    fds[i].revents = 0;
    if (fds[i].fd < 0) {
      continue;
    }
    if ((fds[i].events & POLLIN) != 0) {
      FD_SET(fds[i].fd, &readable);
    }
    if ((fds[i].events & POLLOUT) != 0) {
      FD_SET(fds[i].fd, &writable);
    }
    highest = fds[i].fd > highest ? fds[i].fd : highest;
  }
  const int found = pselect(highest + 1, &readable, &writable, nullptr, timeout, mask);
  int ready = 0;
  for (nfds_t i = 0; found > 0 && i < count; ++i) {
    if (fds[i].fd >= 0 && FD_ISSET(fds[i].fd, &readable)) {
      fds[i].revents |= POLLIN;
    }
    if (fds[i].fd >= 0 && FD_ISSET(fds[i].fd, &writable)) {
      fds[i].revents |= POLLOUT;
    }
    // Counts entries, where pselect counts set members: one fd both readable and writable makes
    // found 2 but ready 1.
    ready += fds[i].revents != 0 ? 1 : 0;
  }
  return found < 0 ? found : ready;
}
