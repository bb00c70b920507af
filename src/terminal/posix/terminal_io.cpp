#include "terminal/posix/terminal_io.h"

#include <fcntl.h>     // for O_NONBLOCK
#include <sys/stat.h>  // for S_ISCHR
#include <termios.h>   // for ICANON

#include <cerrno>

#include "terminal/posix/again.h"

using change = undo_stack::change;

void terminal_io::openOwn() { ownFd_ = calls_.openTerminal(outFd_); }

void terminal_io::closeOwn() {
  if (ownFd_ >= 0) {
    calls_.close(ownFd_);
    ownFd_ = -1;
  }
}

terminal_io::result terminal_io::read(void* into, std::size_t size, undo_stack* undo) {
  return withStopHeld(SIGTTIN, undo != nullptr, [&] {
    if (ownFd_ >= 0) {
      return calls_.read(ownFd_, into, size);
    }
    const bool nonBlocking = startNonBlocking(inFd_, undo);
    const ssize_t done = calls_.read(inFd_, into, size);
    const int error = errno;
    if (nonBlocking) {
      undo->undoLatest();
    }
    errno = error;
    return done;
  });
}

terminal_io::result terminal_io::write(std::string_view bytes, undo_stack* undo) {
  return withStopHeld(SIGTTOU, undo != nullptr, [&] {
    if (ownFd_ >= 0) {
      return calls_.write(ownFd_, bytes.data(), bytes.size());
    }
    const bool nonBlocking = startNonBlocking(outFd_, undo);
    const ssize_t done = calls_.write(outFd_, bytes.data(), bytes.size());
    const int error = errno;
    if (nonBlocking) {
      undo->undoLatest();
    }
    errno = error;
    return done;
  });
}

void terminal_io::tell(int fd, std::string_view line, undo_stack& undo) {
  if (ownFd_ >= 0 && sameDevice(calls_, fd, outFd_)) {
    again([&] { return calls_.write(ownFd_, line.data(), line.size()); });
    return;
  }
  const bool nonBlocking = startNonBlocking(fd, &undo);
  withStopHeld(SIGTTOU, true,
               [&] { return again([&] { return calls_.write(fd, line.data(), line.size()); }); });
  if (nonBlocking) {
    undo.undoLatest();
  }
}

bool terminal_io::sameDevice(system_calls& calls, int one, int other) {
  struct stat first {};
  struct stat second {};
  return again([&] { return calls.fstat(one, &first); }) == 0 &&
         again([&] { return calls.fstat(other, &second); }) == 0 && S_ISCHR(first.st_mode) &&
         first.st_rdev == second.st_rdev;
}

// With a watch and no description of its own (the terminal cannot be
// opened again by its name), the game waits nowhere but in the one wait
// all the same: the descriptor is made non-blocking, its flags kept on the
// undo stack, for one call. The file description is the shell's too; it
// gets its flags back at once, and a stop that no program can catch in that
// moment leaves it non-blocking until the game goes on.
bool terminal_io::startNonBlocking(int fd, undo_stack* undo) {
  if (undo == nullptr) {
    return false;
  }
  const int flags = calls_.getFlags(fd);
  if (flags < 0 || (flags & O_NONBLOCK) != 0 || !undo->push({change::flags, fd, {}, flags})) {
    return false;
  }
  calls_.setFlags(fd, flags | O_NONBLOCK);
  return true;
}

std::size_t terminal_io::bytesWaiting() {
  int count = 0;
  return calls_.bytesWaiting(inFd_, &count) == 0 && count > 0 ? static_cast<std::size_t>(count) : 0;
}

bool terminal_io::readsLines() {
  termios now{};
  return again([&] { return calls_.tcgetattr(inFd_, &now); }) != 0 || (now.c_lflag & ICANON) != 0;
}

winsize terminal_io::size() {
  winsize size{};
  if (again([&] { return calls_.windowSize(outFd_, &size); }) != 0) {
    return winsize{};
  }
  return size;
}
