#ifndef ARENA_RESULTS_POSIX_POSIX_RESULTS_FILE_H_
#define ARENA_RESULTS_POSIX_POSIX_RESULTS_FILE_H_

#include "results/posix/room.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "results/results_file.h"
#include "system/posix/system_calls.h"

// The results file on a POSIX system. Only a regular file is ever read or
// written: the file is opened without following a symbolic link and
// without waiting (a FIFO would otherwise hold the open), and anything else
// that fstat finds (a FIFO, a device, a folder), or a file of the kernel's
// own (on procfs, sysfs and the like, as fstatfs finds), is refused. A line
// is one write to the file opened for appending, then fsync, made only while
// the game holds the file's lock, so that games ending at the same moment
// never mix their lines, a line taken back is always the taker's own, and a
// game killed at any moment leaves every line before its own whole. A new
// file is made with mode 0600; folder, when given, is made first with mode
// 0700, with any folder above it that is missing. Every call goes through
// calls, the system's own unless a test's.
class posix_results_file : public results_file {
 public:
  posix_results_file(std::string path, std::string folder,
                     system_calls& calls = posixSystemCalls());
  // The same, where folder lies below home, the player's home folder, which
  // must be there: it is never made.
  posix_results_file(std::string path, std::string folder, std::string home,
                     system_calls& calls = posixSystemCalls());

  const std::string& where() const override { return shown_; }
  std::optional<std::string> append(std::string_view line) override;
  read_status read(const std::function<void(std::string_view)>& take, std::string& why) override;
  // With pread, where it is asked.
  read_status readPart(std::uint64_t from, std::uint64_t size,
                       const std::function<void(std::string_view)>& take,
                       std::string& why) override;

 private:
  std::optional<std::string> makeFolder(const std::string& folder) const;
  // Whether the game may hold the file alone.
  enum class turn {
    ours,      // The game holds the lock: what it writes, it may take back.
    held,      // Another game held it for all of the wait: nothing may be written.
    refused,   // flock failed otherwise: nothing may be written.
    no_locks,  // The file system has no locks: the line goes in, never taken back.
  };

  // Why the file open at fd, called name in the words, is no results file
  // (not a regular one, or one of the kernel's), naming the call that failed
  // where one did; nothing when it is one.
  std::optional<std::string> refusedUnlessRegular(int fd, const std::string& name) const;
  bool inAFolderOfTheKernels() const;
  bool endsInLineEnd(int fd) const;
  // The whole file, or the part (from, size) of it.
  read_status readBytes(std::optional<std::pair<std::uint64_t, std::uint64_t>> part,
                        const std::function<void(std::string_view)>& take, std::string& why);
  // The file's size as the game's turn begins, for its take-back.
  struct noted_size {
    bool ours = false;   // The game holds the lock.
    bool sized = false;  // fstat told the size; or else error is its errno.
    off_t size = 0;
    int error = 0;
  };
  noted_size noteSize(int fd, bool ours) const;
  // Takes back the written bytes of a line not kept, when they are the
  // game's own still (see append): what the message adds when they stay.
  std::string takeBackOwn(int fd, const noted_size& noted, ssize_t written) const;
  // Waits a second at most, by the clock, for the file to be this game's
  // alone; error is flock's last errno.
  turn takeTurn(int fd, int& error) const;

  const std::string path_;
  const std::string shown_;  // The path in messages, by the name rule (text/utf8.h).
  const std::string folder_;
  const std::string home_;  // Never made; empty when there is none to keep.
  system_calls& calls_;
};

#endif  // ARENA_RESULTS_POSIX_POSIX_RESULTS_FILE_H_
