#ifndef ARENA_SYSTEM_POSIX_SYSTEM_CALLS_H_
#define ARENA_SYSTEM_POSIX_SYSTEM_CALLS_H_

#include "system/posix/room.h"

#include <poll.h>       // for pollfd, nfds_t
#include <sys/ioctl.h>  // for winsize
#include <sys/stat.h>   // for struct stat, mode_t
#if defined(__linux__)
#include <sys/vfs.h>  // for struct statfs
#else
// clang-format off
#include <sys/param.h>  // before sys/mount.h, which needs it on the BSDs
#include <sys/mount.h>  // for struct statfs
// clang-format on
#endif
#include <sys/types.h>  // for ssize_t, pid_t, off_t
#include <termios.h>    // for termios

#include <csignal>
#include <cstddef>
#include <ctime>

// Every system call that the game makes on a POSIX system, in one small
// interface: those of the console and its signal watch, and those that keep
// and read the results file. The game makes them through posixSystemCalls(),
// and a test through one double that makes any one of them fail, come back
// short or be interrupted, where no real terminal or file system would.
// Each one is the system's call of the same name, with its result and
// errno; the real ones are async-signal-safe, so that a signal handler makes
// them too.
class system_calls {
 public:
  virtual ~system_calls() = default;

  virtual ssize_t read(int fd, void* into, std::size_t size) = 0;
  virtual ssize_t write(int fd, const void* bytes, std::size_t size) = 0;
  virtual int fstat(int fd, struct stat* status) = 0;
  virtual int close(int fd) = 0;

  // The terminal's.
  // Waits until one of fds is ready, a signal that mask lets in comes, or
  // timeout ends (nullptr: no end).
  virtual int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) = 0;
  virtual int tcgetattr(int fd, termios* mode) = 0;
  // At once (TCSANOW): a wait for the output to drain could be endless.
  virtual int tcsetattr(int fd, const termios& mode) = 0;
  virtual int tcflush(int fd, int queue) = 0;
  virtual pid_t tcgetpgrp(int fd) = 0;
  // Fails unless fd is the caller's controlling terminal.
  virtual pid_t tcgetsid(int fd) = 0;
  // fcntl's F_GETFL and F_SETFL.
  virtual int getFlags(int fd) = 0;
  virtual int setFlags(int fd, int flags) = 0;
  // ioctl's TIOCGWINSZ: the terminal's rows and columns.
  virtual int windowSize(int fd, winsize* size) = 0;
  // ioctl's FIONREAD: how many bytes wait to be read, into count. On a
  // terminal in line mode, only those of whole lines.
  virtual int bytesWaiting(int fd, int* count) = 0;
  // Opens the terminal of fd anew by its name, for reading and writing,
  // non-blocking, as no controlling terminal: a file description of the
  // caller's own. -1 with errno when it cannot (another user's terminal).
  // The name is the system's word alone: see openTerminal.
  virtual int openByName(int fd) = 0;
  // The same, kept only when the description opened is of the very terminal
  // of fd (the same device), as the name that the system gives may be
  // another's (a terminal of another mount of /dev/pts, or one whose name
  // has been taken since); otherwise it is closed again, and -1 with errno
  // ENXIO, as when it cannot be opened.
  int openTerminal(int fd);

  // The results file's.
  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual ssize_t pread(int fd, void* into, std::size_t size, off_t offset) = 0;
  virtual int fsync(int fd) = 0;
  virtual int mkdir(const char* path, mode_t mode) = 0;
  virtual int flock(int fd, int operation) = 0;
  virtual int ftruncate(int fd, off_t size) = 0;
  // The file system that fd is on.
  virtual int fstatfs(int fd, struct statfs* status) = 0;
  // The wait for a turn at the results file, timed by the clock whatever a
  // pause takes: clock_gettime of CLOCK_MONOTONIC, and nanosleep.
  virtual int monotonicClock(timespec* now) = 0;
  virtual int nanosleep(const timespec* pause, timespec* left) = 0;
};

// The system's own calls.
system_calls& posixSystemCalls();

#endif  // ARENA_SYSTEM_POSIX_SYSTEM_CALLS_H_
