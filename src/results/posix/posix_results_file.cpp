#include "results/posix/posix_results_file.h"

#include <fcntl.h>     // for O_APPEND, O_NOFOLLOW, O_NONBLOCK
#include <sys/file.h>  // for LOCK_EX
#if defined(__linux__)
#include <linux/magic.h>  // for PROC_SUPER_MAGIC and the other kernel file systems
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "text/utf8.h"

namespace {

constexpr int kNoWait = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr std::size_t kReadPiece = std::size_t{64} * 1024;

// Whether the file system is one of the kernel's own, whose files look
// regular but are the kernel's settings and state: a write there is no line
// in a file, and no take-back undoes it.
bool kernelFileSystem(const struct statfs& system) {
#if defined(__linux__)
  // Not in every linux/magic.h: the POSIX message queues' (a queue reads as
  // a regular file), configfs's and the fuse control's.
  constexpr unsigned long kMessageQueues = 0x19800202;
  constexpr unsigned long kConfigFs = 0x62656570;
  constexpr unsigned long kFuseControl = 0x65735543;
  constexpr std::array<unsigned long, 21> kKernels = {
      PROC_SUPER_MAGIC,    SYSFS_MAGIC,    DEBUGFS_MAGIC,   TRACEFS_MAGIC,
      SECURITYFS_MAGIC,    SELINUX_MAGIC,  SMACK_MAGIC,     CGROUP_SUPER_MAGIC,
      CGROUP2_SUPER_MAGIC, BPF_FS_MAGIC,   PSTOREFS_MAGIC,  EFIVARFS_MAGIC,
      BINFMTFS_MAGIC,      NSFS_MAGIC,     HUGETLBFS_MAGIC, RDTGROUP_SUPER_MAGIC,
      AUTOFS_SUPER_MAGIC,  kMessageQueues, kConfigFs,       kFuseControl,
      DEVPTS_SUPER_MAGIC};
  const auto type = static_cast<unsigned long>(system.f_type);
  return std::find(kKernels.begin(), kKernels.end(), type) != kKernels.end();
#else
  const std::string_view type(system.f_fstypename);
  return type == "procfs" || type == "linprocfs" || type == "linsysfs" || type == "devfs" ||
         type == "fdescfs" || type == "kernfs" || type == "mqueuefs";
#endif
}

std::string reason(int error) {
  if (error == ELOOP) {
    return "it is a symbolic link, not a regular file";
  }
  return std::strerror(error);
}

// Closes the file at the end of the scope, whatever happens.
class open_file {
 public:
  open_file(int fd, system_calls& calls) : fd_(fd), calls_(calls) {}
  ~open_file() {
    if (fd_ >= 0) {
      calls_.close(fd_);
    }
  }
  open_file(const open_file&) = delete;
  open_file& operator=(const open_file&) = delete;

  int fd() const { return fd_; }
  // Closes it now: a failed close may be the first word of a lost write.
  int close() { return calls_.close(std::exchange(fd_, -1)); }

 private:
  int fd_;
  system_calls& calls_;
};

}  // namespace

posix_results_file::posix_results_file(std::string path, std::string folder, system_calls& calls)
    : posix_results_file(std::move(path), std::move(folder), "", calls) {}

posix_results_file::posix_results_file(std::string path, std::string folder, std::string home,
                                       system_calls& calls)
    : path_(std::move(path)),
      shown_(printable(path_)),
      folder_(std::move(folder)),
      home_(std::move(home)),
      calls_(calls) {}

// Makes folder, and the folders above it that are missing, and no other: a
// folder that is there is left as it is, the home folder is never made, and
// nothing is made in a folder of the kernel's (on a cgroup file system, a
// new folder is a new group of processes).
std::optional<std::string> posix_results_file::makeFolder(const std::string& folder) const {
  if (!home_.empty() && folder == home_) {
    const int fd = calls_.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
      const int error = errno;
      return "cannot open the home folder " + printable(folder) + ": " + std::strerror(error);
    }
    calls_.close(fd);
    return std::nullopt;
  }
  const std::size_t slash = folder.find_last_of('/');
  if (slash == std::string::npos) {
    return "cannot make the folder " + printable(folder) + ": it is not an absolute one";
  }
  const std::string above = slash == 0 ? std::string("/") : folder.substr(0, slash);
  const int fd = calls_.open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd >= 0) {
    struct statfs system {};
    const bool kernels = calls_.fstatfs(fd, &system) == 0 && kernelFileSystem(system);
    calls_.close(fd);
    if (kernels) {
      return "cannot make the folder " + printable(folder) + ": " + printable(above) +
             " is on a file system of the kernel's";
    }
  } else if ((errno == ENOENT || errno == ENOTDIR) && slash != 0) {
    // A folder above is missing, or is no folder: the one that is found
    // so is made, or said.
    if (std::optional<std::string> refused = makeFolder(above)) {
      return refused;
    }
  }
  // Where the folder above cannot be looked at (one that cannot be read),
  // mkdir says what it finds.
  if (calls_.mkdir(folder.c_str(), 0700) == 0) {
    return std::nullopt;
  }
  const int error = errno;
  if (error == EEXIST) {
    return std::nullopt;
  }
  return "cannot make the folder " + printable(folder) + ": " + std::strerror(error);
}

std::optional<std::string> posix_results_file::refusedUnlessRegular(int fd,
                                                                    const std::string& name) const {
  struct stat status {};
  if (calls_.fstat(fd, &status) != 0) {
    const int error = errno;
    return "cannot look at " + name + ": " + std::strerror(error);
  }
  if (!S_ISREG(status.st_mode)) {
    return name + " is not a regular file";
  }
  struct statfs system {};
  if (calls_.fstatfs(fd, &system) != 0) {
    const int error = errno;
    return "cannot look at the file system that holds " + name + ": " + std::strerror(error);
  }
  if (kernelFileSystem(system)) {
    return name + " is not a regular file";
  }
  return std::nullopt;
}

// Whether the file's folder is on one of the kernel's file systems, where
// even the open that makes the file is the kernel's own act (on mqueue, a
// new message queue). A folder that cannot be looked at is left to the
// open of the file, which says why.
bool posix_results_file::inAFolderOfTheKernels() const {
  const std::size_t slash = path_.find_last_of('/');
  std::string folder = ".";
  if (slash != std::string::npos) {
    folder = slash == 0 ? std::string("/") : path_.substr(0, slash);
  }
  const int fd = calls_.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  struct statfs system {};
  const bool kernels = calls_.fstatfs(fd, &system) == 0 && kernelFileSystem(system);
  calls_.close(fd);
  return kernels;
}

// A file that another writer left cut short (a full disk) gets a line end
// before the next line, so that the next line stays whole.
bool posix_results_file::endsInLineEnd(int fd) const {
  struct stat status {};
  if (calls_.fstat(fd, &status) != 0 || status.st_size == 0) {
    return true;
  }
  char last = '\n';
  return calls_.pread(fd, &last, 1, status.st_size - 1) != 1 || last == '\n';
}

// Writers take turns, and write only in their turn: the last byte looked at
// is never that of a line another game is writing at that moment, and what
// a writer takes back of its own line is its own alone. Another game keeps
// its line in far less than a second; one that holds the file for longer
// (stopped, or stuck on a slow disk) keeps this game's line out, as writing
// beside it could lose the line to its take-back. On a file system with no
// locks at all the line goes in all the same, on a line of its own, and is
// never taken back, as the bytes after its start may be another's. The turn
// ends with the close.
posix_results_file::turn posix_results_file::takeTurn(int fd, int& error) const {
  constexpr std::int64_t kWait = 1'000'000'000;  // A second, in nanoseconds.
  constexpr timespec kPause{0, 10'000'000};      // 10 ms between two tries.
  const auto nanoseconds = [](const timespec& at) {
    return (static_cast<std::int64_t>(at.tv_sec) * kWait) + at.tv_nsec;
  };
  // The wait is timed by the clock, as a pause may take far longer than it
  // asks (a loaded machine); without a clock, by the pauses asked for.
  timespec start{};
  const bool timed = calls_.monotonicClock(&start) == 0;
  std::int64_t waited = 0;
  for (;;) {
    if (calls_.flock(fd, LOCK_EX | LOCK_NB) == 0) {
      return turn::ours;
    }
    error = errno;
    // Only these say that the file system has no locks. Linux also gives
    // ENOLCK when its table of locks is full, beside a holder: the
    // take-back's look at the size (append) covers that. Any other refusal
    // (EBADF, ENOMEM) keeps the line out.
    const std::array kNoLocks = {ENOLCK, EOPNOTSUPP, ENOTSUP, EINVAL};
    if (std::find(kNoLocks.begin(), kNoLocks.end(), error) != kNoLocks.end()) {
      return turn::no_locks;
    }
    if (error != EWOULDBLOCK && error != EINTR) {
      return turn::refused;
    }
    if (waited >= kWait) {
      return turn::held;
    }
    calls_.nanosleep(&kPause, nullptr);
    timespec now{};
    if (timed && calls_.monotonicClock(&now) == 0) {
      waited = nanoseconds(now) - nanoseconds(start);
    } else {
      waited += kPause.tv_nsec;
    }
  }
}

posix_results_file::noted_size posix_results_file::noteSize(int fd, bool ours) const {
  noted_size noted;
  noted.ours = ours;
  struct stat before {};
  noted.sized = calls_.fstat(fd, &before) == 0;
  noted.error = noted.sized ? 0 : errno;
  noted.size = before.st_size;
  return noted;
}

// What went in of a line that is said not to be kept is taken out again,
// with the file still this game's alone, so that it never reads as a game;
// and only while the file's size is still what this game's write left, as a
// larger one holds another's line after it (one that found no locks), which
// would go too. Without the lock a cut line stays, and the next line starts
// on its own; either way, and where the take-back fails, the message says so.
std::string posix_results_file::takeBackOwn(int fd, const noted_size& noted,
                                            ssize_t written) const {
  const std::string stays = ", and what went in could not be taken out again: ";
  if (written <= 0) {
    return "";
  }
  if (!noted.ours) {
    return stays + "its file system has no locks";
  }
  struct stat now {};
  if (calls_.fstat(fd, &now) != 0) {
    const int lookError = errno;
    return stays + "cannot look at it: " + std::strerror(lookError);
  }
  if (now.st_size != noted.size + written) {
    return stays + "another game has written to it since";
  }
  if (calls_.ftruncate(fd, noted.size) != 0) {
    const int error = errno;
    return stays + std::strerror(error);
  }
  return "";
}

std::optional<std::string> posix_results_file::append(std::string_view line) {
  if (!folder_.empty()) {
    if (std::optional<std::string> refused = makeFolder(folder_)) {
      return refused;
    }
  }
  if (inAFolderOfTheKernels()) {
    return shown_ + " is not a regular file";
  }
  open_file file(calls_.open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | kNoWait, 0600), calls_);
  if (file.fd() < 0) {
    const int error = errno;
    return "cannot open " + shown_ + ": " + reason(error);
  }
  if (std::optional<std::string> refused = refusedUnlessRegular(file.fd(), shown_)) {
    return refused;
  }
  int lockError = 0;
  const turn taken = takeTurn(file.fd(), lockError);
  if (taken == turn::held) {
    return "cannot lock " + shown_ + ": another game has held it for more than a second";
  }
  if (taken == turn::refused) {
    return "cannot lock " + shown_ + ": flock: " + std::strerror(lockError);
  }
  // The size that a take-back goes back to, noted in the game's turn: a line
  // that could not be taken back is never written.
  const noted_size noted = noteSize(file.fd(), taken == turn::ours);
  if (noted.ours && !noted.sized) {
    return "cannot look at " + shown_ + ": " + std::strerror(noted.error);
  }
  const auto takeBack = [&](ssize_t written) { return takeBackOwn(file.fd(), noted, written); };
  std::string whole;
  if (!endsInLineEnd(file.fd())) {
    whole += kCutLineEnd;
  }
  whole += line;
  // One write: an append of one piece is never mixed with another's.
  ssize_t put = -1;
  int error = 0;
  do {
    put = calls_.write(file.fd(), whole.data(), whole.size());
    error = put < 0 ? errno : 0;
  } while (error == EINTR);
  if (put < 0) {
    return "cannot write " + shown_ + ": " + std::strerror(error);
  }
  if (static_cast<std::size_t>(put) != whole.size()) {
    const std::string cut = "cannot write " + shown_ + ": the line was cut short after " +
                            std::to_string(put) + " of " + std::to_string(whole.size()) + " bytes";
    return cut + takeBack(put);
  }
  if (calls_.fsync(file.fd()) != 0) {
    const int syncError = errno;
    const std::string failed = "cannot sync " + shown_ + ": " + std::strerror(syncError);
    return failed + takeBack(put);
  }
  // The line is on the disk: a close that fails now loses nothing of it.
  file.close();
  return std::nullopt;
}

results_file::read_status posix_results_file::read(
    const std::function<void(std::string_view)>& take, std::string& why) {
  return readBytes(std::nullopt, take, why);
}

results_file::read_status posix_results_file::readPart(
    std::uint64_t from, std::uint64_t size, const std::function<void(std::string_view)>& take,
    std::string& why) {
  return readBytes(std::make_pair(from, size), take, why);
}

results_file::read_status posix_results_file::readBytes(
    std::optional<std::pair<std::uint64_t, std::uint64_t>> part,
    const std::function<void(std::string_view)>& take, std::string& why) {
  open_file file(calls_.open(path_.c_str(), O_RDONLY | kNoWait, 0), calls_);
  if (file.fd() < 0) {
    const int error = errno;
    if (error == ENOENT) {
      return read_status::missing;
    }
    why = reason(error);
    return read_status::failed;
  }
  if (std::optional<std::string> refused = refusedUnlessRegular(file.fd(), "it")) {
    why = *refused;
    return read_status::failed;
  }
  std::vector<char> piece(kReadPiece);
  std::uint64_t done = 0;
  for (;;) {
    ssize_t got = 0;
    if (part) {
      const std::uint64_t left = part->second - done;
      if (left == 0) {
        return read_status::read;
      }
      got = calls_.pread(file.fd(), piece.data(), std::min<std::uint64_t>(left, piece.size()),
                         static_cast<off_t>(part->first + done));
    } else {
      got = calls_.read(file.fd(), piece.data(), piece.size());
    }
    if (got == 0) {
      return read_status::read;
    }
    if (got < 0) {
      const int error = errno;
      if (error == EINTR) {
        continue;
      }
      why = std::strerror(error);
      return read_status::failed;
    }
    done += static_cast<std::uint64_t>(got);
    take(std::string_view(piece.data(), static_cast<std::size_t>(got)));
  }
}
