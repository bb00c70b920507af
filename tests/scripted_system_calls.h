#ifndef ARENA_TESTS_SCRIPTED_SYSTEM_CALLS_H_
#define ARENA_TESTS_SCRIPTED_SYSTEM_CALLS_H_

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

#include "system/posix/system_calls.h"

// The system's calls as the POSIX console, its signal watch and the POSIX
// results file make them, passed on to the real ones unless the test says
// otherwise: the nth call of a kind, or every one from the nth on, can come
// back with a result of the test's (-1 and an errno, a read of nothing, a
// write of a few bytes), tcgetpgrp can put the game in the foreground or the
// background of a terminal that is not the test's own, and hooks run before
// and after every call, so that a test can send a signal at any step, or
// look at a file from outside. Calls made from a signal handler go through
// it too; nothing on their way allocates.
class scripted_system_calls : public system_calls {
 public:
  enum class call {
    read,
    write,
    ppoll,
    tcgetattr,
    tcsetattr,
    tcflush,
    tcgetpgrp,
    tcgetsid,
    getFlags,
    setFlags,
    fstat,
    windowSize,
    bytesWaiting,
    openByName,
    close,
    open,
    pread,
    fsync,
    mkdir,
    flock,
    ftruncate,
    fstatfs,
    monotonicClock,
    nanosleep,
    kinds  // How many kinds of call there are; keep it last.
  };
  enum class owner { game, other, real };  // Whose process group tcgetpgrp names.

  // The nth call of what (the first is 1) is not made: it returns result,
  // with errno set to error. A scripted close is made all the same, as
  // Linux's close lets go of the descriptor even when it fails.
  void scriptAt(call what, int nth, ssize_t result, int error = 0) {
    scripts_.push_back({what, nth, nth, result, error});
  }
  void failAt(call what, int nth, int error) { scriptAt(what, nth, -1, error); }
  // Every call of what from the nth on fails with error.
  void failFrom(call what, int nth, int error) {
    scripts_.push_back({what, nth, std::numeric_limits<int>::max(), -1, error});
  }
  // The next call of what fails with error.
  void failNext(call what, int error) { failAt(what, count(what) + 1, error); }

  // How many calls of what have been made (scripted ones included).
  int count(call what) const { return counts_.at(static_cast<std::size_t>(what)); }
  // The calls so far, in order.
  std::vector<call> calls() const {
    return {log_.begin(), log_.begin() + static_cast<long>(logged_)};
  }

  owner foreground = owner::game;
  // The terminal has hung up: every wait finds it so at once, and every
  // read finds nothing, as a hung-up terminal's do.
  bool hungUp = false;
  std::size_t writeLimit = static_cast<std::size_t>(-1);  // The most bytes that one write takes.
  std::function<void(call, int nth)> before;              // Runs before every call,
  std::function<void(call, int nth)> after;               // and after it.
  int ioFd = -1;  // The descriptor of the latest read or write, for the hooks.
  // The terminal whose name the system gives for any other, when set: a name
  // that is another terminal's.
  int namesAnother = -1;
  // The type (statfs's f_type) that every fstatfs finds, when set: a file
  // system of the kernel's, say, where no test may write.
  long fileSystemType = 0;
  // The latest ppoll's: its time limit, and the mask that it waits with.
  const timespec* waitTimeout = nullptr;
  const sigset_t* waitMask = nullptr;
  // When set, the clock is the test's own: each pause moves it on by so
  // much, whatever the pause asked for, and returns at once.
  std::optional<std::chrono::nanoseconds> pauseTakes;
  timespec clockNow{86'400, 0};  // The test's clock, when it is.

  ssize_t read(int fd, void* into, std::size_t size) override {
    ioFd = fd;
    return made(call::read, [&] { return hungUp ? 0 : ::read(fd, into, size); });
  }
  ssize_t write(int fd, const void* bytes, std::size_t size) override {
    ioFd = fd;
    return made(call::write, [&] { return ::write(fd, bytes, std::min(size, writeLimit)); });
  }
  int ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) override {
    waitTimeout = timeout;
    waitMask = mask;
    return made(call::ppoll, [&] {
      if (!hungUp) {
        return ::ppoll(fds, count, timeout, mask);
      }
      for (nfds_t i = 0; i < count; ++i) {
        fds[i].revents = POLLHUP;
      }
      return static_cast<int>(count);
    });
  }
  int tcgetattr(int fd, termios* mode) override {
    return made(call::tcgetattr, [&] { return ::tcgetattr(fd, mode); });
  }
  int tcsetattr(int fd, const termios& mode) override {
    return made(call::tcsetattr, [&] { return ::tcsetattr(fd, TCSANOW, &mode); });
  }
  int tcflush(int fd, int queue) override {
    return made(call::tcflush, [&] { return ::tcflush(fd, queue); });
  }
  pid_t tcgetpgrp(int fd) override {
    return made(call::tcgetpgrp, [&] {
      switch (foreground) {
        case owner::game: return getpgrp();
        case owner::other: return getpgrp() + 1;
        case owner::real: break;
      }
      return ::tcgetpgrp(fd);
    });
  }
  pid_t tcgetsid(int fd) override {
    return made(call::tcgetsid, [&] { return ::tcgetsid(fd); });
  }
  int getFlags(int fd) override {
    return made(call::getFlags, [&] { return ::fcntl(fd, F_GETFL); });
  }
  int setFlags(int fd, int flags) override {
    return made(call::setFlags, [&] { return ::fcntl(fd, F_SETFL, flags); });
  }
  int fstat(int fd, struct stat* status) override {
    return made(call::fstat, [&] { return ::fstat(fd, status); });
  }
  int windowSize(int fd, winsize* size) override {
    return made(call::windowSize, [&] { return ::ioctl(fd, TIOCGWINSZ, size); });
  }
  int bytesWaiting(int fd, int* count) override {
    return made(call::bytesWaiting, [&] { return ::ioctl(fd, FIONREAD, count); });
  }
  int openByName(int fd) override {
    return made(call::openByName, [&] {
      return posixSystemCalls().openByName(namesAnother >= 0 ? namesAnother : fd);
    });
  }
  int close(int fd) override {
    return made(
        call::close, [&] { return ::close(fd); }, true);
  }
  int open(const char* path, int flags, mode_t mode) override {
    return made(call::open, [&] { return ::open(path, flags, mode); });
  }
  ssize_t pread(int fd, void* into, std::size_t size, off_t offset) override {
    return made(call::pread, [&] { return ::pread(fd, into, size, offset); });
  }
  int fsync(int fd) override {
    return made(call::fsync, [&] { return ::fsync(fd); });
  }
  int mkdir(const char* path, mode_t mode) override {
    return made(call::mkdir, [&] { return ::mkdir(path, mode); });
  }
  int flock(int fd, int operation) override {
    return made(call::flock, [&] { return ::flock(fd, operation); });
  }
  int ftruncate(int fd, off_t size) override {
    return made(call::ftruncate, [&] { return ::ftruncate(fd, size); });
  }
  int fstatfs(int fd, struct statfs* status) override {
    return made(call::fstatfs, [&] {
      const int result = ::fstatfs(fd, status);
      if (result == 0 && fileSystemType != 0) {
        status->f_type = static_cast<decltype(status->f_type)>(fileSystemType);
      }
      return result;
    });
  }
  int monotonicClock(timespec* now) override {
    return made(call::monotonicClock, [&] {
      if (!pauseTakes) {
        return ::clock_gettime(CLOCK_MONOTONIC, now);
      }
      *now = clockNow;
      return 0;
    });
  }
  int nanosleep(const timespec* pause, timespec* left) override {
    return made(call::nanosleep, [&] {
      if (!pauseTakes) {
        return ::nanosleep(pause, left);
      }
      constexpr long kSecond = 1'000'000'000;
      const long long at = clockNow.tv_nsec + static_cast<long long>(pauseTakes->count());
      clockNow.tv_sec += static_cast<time_t>(at / kSecond);
      clockNow.tv_nsec = static_cast<long>(at % kSecond);
      return 0;
    });
  }

 private:
  struct script {
    call what;
    int first;  // The calls from first to last, counted from 1.
    int last;
    ssize_t result;
    int error;
  };

  // Counts the call and runs the hooks around it, or around the result
  // that the test has scripted for it (after making it all the same, when
  // madeAnyway).
  template <typename Real>
  std::invoke_result_t<Real> made(call what, Real real, bool madeAnyway = false) {
    const int nth = ++counts_.at(static_cast<std::size_t>(what));
    if (logged_ < log_.size()) {
      log_.at(logged_++) = what;
    }
    if (before) {
      before(what, nth);
    }
    decltype(real()) result{};
    const auto found = std::find_if(scripts_.begin(), scripts_.end(), [&](const script& s) {
      return s.what == what && s.first <= nth && nth <= s.last;
    });
    const script* scripted = found == scripts_.end() ? nullptr : &*found;
    int error = 0;
    if (scripted != nullptr) {
      if (madeAnyway) {
        real();
      }
      result = static_cast<decltype(real())>(scripted->result);
      error = scripted->error;
    } else {
      result = real();
      error = errno;
    }
    if (after) {
      after(what, nth);
    }
    errno = error;
    return result;
  }

  std::vector<script> scripts_;
  std::array<int, static_cast<std::size_t>(call::kinds)> counts_{};
  std::array<call, 4096> log_{};
  std::size_t logged_ = 0;
};

#endif  // ARENA_TESTS_SCRIPTED_SYSTEM_CALLS_H_
