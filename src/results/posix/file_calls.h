#ifndef ARENA_RESULTS_POSIX_FILE_CALLS_H_
#define ARENA_RESULTS_POSIX_FILE_CALLS_H_

#include "results/posix/room.h"

#include <sys/stat.h>   // for struct stat, mode_t
#include <sys/types.h>  // for off_t, ssize_t

#include <cstddef>

// The system calls that keep and read the results file, one pointer each:
// the system's own in the program, and in tests ones that fail on purpose
// (a full disk, a write cut short) where no real file system would.
struct file_calls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*fstat)(int fd, struct stat* status);
  ssize_t (*read)(int fd, void* into, std::size_t size);
  ssize_t (*pread)(int fd, void* into, std::size_t size, off_t offset);
  ssize_t (*write)(int fd, const void* bytes, std::size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*mkdir)(const char* path, mode_t mode);
  int (*flock)(int fd, int operation);
  int (*ftruncate)(int fd, off_t size);

  // The system's own.
  static const file_calls& system();
};

#endif  // ARENA_RESULTS_POSIX_FILE_CALLS_H_
