/*
 * Forwards the interface's calls to the POSIX functions, which leave their results and errno to
 * the caller, and adds the opening of a terminal a second time by its name. openTerminal belongs
 * to the base class and works through the virtual openByName, fstat and close, so its check also
 * holds over another implementation of them. posixSystemCalls hands out the one shared object.
 */
#include "system/posix/system_calls.h"

#include <fcntl.h>      // for fcntl, open
#include <sys/file.h>   // for flock
#include <sys/ioctl.h>  // for ioctl, FIONREAD
#include <unistd.h>     // for read, write, tcgetpgrp, ttyname_r, pread, fsync, ftruncate

#include <array>
#include <cerrno>
#include <ctime>

#include "system/posix/ppoll_by_select.h"

namespace {

class posix_system_calls final : public system_calls {
 public:
  ssize_t read(int fd, void* into, std::size_t size) override { return ::read(fd, into, size); }
  ssize_t write(int fd, const void* bytes, std::size_t size) override {
    return ::write(fd, bytes, size);
  }
  int fstat(int fd, struct stat* status) override { return ::fstat(fd, status); }
  int close(int fd) override { return ::close(fd); }
  int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) override {
#if defined(__APPLE__)
    return ppollBySelect(fds, count, timeout, mask);
#else
    return ::ppoll(fds, count, timeout, mask);
#endif
  }
  int tcgetattr(int fd, termios* mode) override { return ::tcgetattr(fd, mode); }
  // TCSANOW changes the mode at once, without waiting for output to drain or dropping unread
  // input.
  int tcsetattr(int fd, const termios& mode) override { return ::tcsetattr(fd, TCSANOW, &mode); }
  int tcflush(int fd, int queue) override { return ::tcflush(fd, queue); }
  pid_t tcgetpgrp(int fd) override { return ::tcgetpgrp(fd); }
  pid_t tcgetsid(int fd) override { return ::tcgetsid(fd); }
  int getFlags(int fd) override { return ::fcntl(fd, F_GETFL); }
  int setFlags(int fd, int flags) override { return ::fcntl(fd, F_SETFL, flags); }
  int windowSize(int fd, winsize* size) override { return ::ioctl(fd, TIOCGWINSZ, size); }
  int bytesWaiting(int fd, int* count) override { return ::ioctl(fd, FIONREAD, count); }
  int openByName(int fd) override {
    std::array<char, 256> name{};
    const int error = ::ttyname_r(fd, name.data(), name.size());
    if (error != 0) {
      // ttyname_r returns its error rather than promising it in errno, so it is put there for the
      // caller to read after -1, as with the other calls.
      errno = error;
      return -1;
    }
    // A new open has status flags of its own, so O_NONBLOCK here does not reach others who share
    // fd's. O_NOCTTY keeps the terminal from becoming the controlling one.
    const int opened = ::open(name.data(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0 || opened > STDERR_FILENO) {
      return opened;
    }
    // Never one of the standard descriptors that the game was started
    // without: a later write to standard error would reach the terminal.
    const int high = ::fcntl(opened, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    // close may change errno, so the value from fcntl is kept across it: when the copy fails, high
    // is -1 and errno still tells why.
    const int duplicated = errno;
    ::close(opened);
    errno = duplicated;
    return high;
  }
  int open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
  ssize_t pread(int fd, void* into, std::size_t size, off_t offset) override {
    return ::pread(fd, into, size, offset);
  }
  int fsync(int fd) override { return ::fsync(fd); }
  int mkdir(const char* path, mode_t mode) override { return ::mkdir(path, mode); }
  int flock(int fd, int operation) override { return ::flock(fd, operation); }
  int ftruncate(int fd, off_t size) override { return ::ftruncate(fd, size); }
  int fstatfs(int fd, struct statfs* status) override { return ::fstatfs(fd, status); }
  int monotonicClock(timespec* now) override { return ::clock_gettime(CLOCK_MONOTONIC, now); }
  int nanosleep(const timespec* pause, timespec* left) override { return ::nanosleep(pause, left); }
};

}  // namespace

int system_calls::openTerminal(int fd) {
  const int opened = openByName(fd);
  if (opened < 0) {
    return -1;
  }
  struct stat terminal {};
  struct stat own {};
  // A name can lead to another file than fd's, so what was opened must be a character device with
  // the same device number.
  if (fstat(fd, &terminal) == 0 && fstat(opened, &own) == 0 && S_ISCHR(own.st_mode) &&
      own.st_rdev == terminal.st_rdev) {
    return opened;
  }
  close(opened);
  // Set after close, which could overwrite it.
  errno = ENXIO;
  return -1;
}

system_calls& posixSystemCalls() {
  static posix_system_calls calls;  // Stateless: made at the first call, before any handler runs.
  return calls;
}
