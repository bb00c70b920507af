#include "results/posix/posix_results_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "noisy_allocations.h"
#include "results_file_parts.h"
#include "scripted_system_calls.h"

namespace {

namespace fs = std::filesystem;
using call = scripted_system_calls::call;

std::string textOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

class posix_results_file_test : public testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/arena-results-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
  }
  void TearDown() override {
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder_);
  }

  // Reads the whole file as the hall of fame does: status, bytes, reason.
  static std::string readAll(results_file& file) {
    std::string bytes;
    std::string why;
    switch (file.read([&bytes](std::string_view piece) { bytes += piece; }, why)) {
      case results_file::read_status::read: return "read:" + bytes;
      case results_file::read_status::missing: return "missing";
      case results_file::read_status::failed: return "failed:" + why;
    }
    return "";
  }

  // Counts, before each pread, whether the file was locked by its writer
  // when its last byte was looked at, tried from an open file of its own:
  // into tries, and refused when it was.
  void countLockedAtPread(const fs::path& path, int& tries, int& refused) {
    calls_.before = [path, &tries, &refused](call what, int /*nth*/) {
      if (what != call::pread) {
        return;
      }
      const int other = ::open(path.c_str(), O_RDONLY);
      if (other >= 0) {
        ++tries;
        if (flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
          ++refused;
        }
        ::close(other);
      }
    };
  }

  fs::path folder_;
  scripted_system_calls calls_;
};

TEST_F(posix_results_file_test, TheFirstGameMakesTheFoldersAndAFileOfTheirOwn) {
  const fs::path state = folder_ / "home/.local/state/arena";
  posix_results_file file((state / "results").string(), state.string());
  EXPECT_EQ(readAll(file), "missing");
  ASSERT_EQ(file.append("one\n"), std::nullopt);
  ASSERT_EQ(file.append("two\n"), std::nullopt);
  EXPECT_EQ(readAll(file), "read:one\ntwo\n");
  struct stat status {};
  ASSERT_EQ(stat(state.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777U, 0700U);
  ASSERT_EQ(stat((folder_ / "home/.local").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777U, 0700U);
  ASSERT_EQ(stat((state / "results").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777U, 0600U);
  // A folder that is there keeps its mode.
  ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
  posix_results_file again((state / "results").string(), state.string());
  ASSERT_EQ(again.append("three\n"), std::nullopt);
  ASSERT_EQ(stat(folder_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777U, 0755U);
}

TEST_F(posix_results_file_test, ALineAfterACutOneStartsOnALineOfItsOwn) {
  const fs::path path = folder_ / "results";
  std::ofstream(path) << "whole\ncut sho";
  posix_results_file file(path.string(), "");
  ASSERT_EQ(file.append("next\n"), std::nullopt);
  EXPECT_EQ(textOf(path), "whole\ncut sho\t\nnext\n");
  ASSERT_EQ(file.append("last\n"), std::nullopt);
  EXPECT_EQ(textOf(path), "whole\ncut sho\t\nnext\nlast\n");
}

// What no real file system does on demand: a full disk, a write cut short,
// a sync that fails. Each is said, and the next game's line is whole.
TEST_F(posix_results_file_test, AFailedWriteIsSaidAndTheNextLineIsWhole) {
  const fs::path path = folder_ / "results";
  posix_results_file file(path.string(), "", calls_);
  calls_.failNext(call::write, ENOSPC);
  EXPECT_EQ(file.append("lost\n"), "cannot write " + path.string() + ": No space left on device");
  calls_.writeLimit = 3;
  EXPECT_EQ(file.append("cut line\n"),
            "cannot write " + path.string() + ": the line was cut short after 3 of 9 bytes");
  calls_.writeLimit = static_cast<std::size_t>(-1);
  calls_.failNext(call::fsync, EIO);
  EXPECT_EQ(file.append("unsynced\n"), "cannot sync " + path.string() + ": Input/output error");
  ASSERT_EQ(file.append("whole\n"), std::nullopt);
  // What went in of the lines said not to be kept is taken out again.
  EXPECT_EQ(textOf(path), "whole\n");
}

// A take-back that fails leaves what went in of the line, which may then
// read as a game: the game says so in the same line, with the reason. One
// that works, and a line of which nothing went in, say only why the game
// was not kept.
TEST_F(posix_results_file_test, ATakeBackThatFailsIsSaid) {
  const fs::path path = folder_ / "results";
  const std::string stays = ", and what went in could not be taken out again: ";
  constexpr auto kWhole = static_cast<std::size_t>(-1);
  const std::string cut = "write " + path.string() + ": the line was cut short after ";
  const std::string sync = "sync " + path.string() + ": Input/output error";
  const struct {
    const char* name;
    std::size_t writeLimit;
    bool syncFails;
    int truncateError;  // Of the take-back; 0 when it works.
    std::string why;    // After "cannot ".
    std::string kept;
    int truncations;
  } kCases[] = {
      {"a failed sync, not taken back", kWhole, true, EIO, sync + stays + "Input/output error",
       "first\nsecond\n", 1},
      {"a failed sync, taken back", kWhole, true, 0, sync, "first\n", 1},
      {"a cut line, not taken back", 3, false, EPERM,
       cut + "3 of 7 bytes" + stays + "Operation not permitted", "first\nsec", 1},
      {"a cut line, taken back", 3, false, 0, cut + "3 of 7 bytes", "first\n", 1},
      {"all but the line end, not taken back", 6, false, EFBIG,
       cut + "6 of 7 bytes" + stays + "File too large", "first\nsecond", 1},
      {"nothing went in", 0, false, EIO, cut + "0 of 7 bytes", "first\n", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::ofstream(path) << "first\n";
    scripted_system_calls calls;
    calls.writeLimit = c.writeLimit;
    if (c.syncFails) {
      calls.failNext(call::fsync, EIO);
    }
    if (c.truncateError != 0) {
      calls.failNext(call::ftruncate, c.truncateError);
    }
    posix_results_file file(path.string(), "", calls);
    std::optional<std::string> why;
    {
      const noisy_allocations noise;
      why = file.append("second\n");
    }
    EXPECT_EQ(why, "cannot " + c.why);
    EXPECT_EQ(calls.count(call::ftruncate), c.truncations);
    EXPECT_EQ(textOf(path), c.kept);
  }
}

// A part of the file is read where it lies, by pread, and no further:
// a part past the end is nothing, one over the end is cut at it, and an
// interrupted read goes on where it stopped.
TEST_F(posix_results_file_test, APartIsReadWhereItLiesAndNoFurther) {
  const fs::path path = folder_ / "results";
  const std::string bytes = numberedLines();
  std::ofstream(path, std::ios::binary) << bytes;
  posix_results_file file(path.string(), "", calls_);
  for (const results_file_part& c : partsOf(bytes)) {
    SCOPED_TRACE(std::to_string(c.from) + "+" + std::to_string(c.size));
    std::string part;
    std::string why;
    calls_.failNext(call::pread, EINTR);
    const int before = calls_.count(call::read);
    EXPECT_EQ(file.readPart(
                  c.from, c.size, [&part](std::string_view piece) { part += piece; }, why),
              results_file::read_status::read);
    EXPECT_EQ(part, bytesOfPart(bytes, c));
    EXPECT_EQ(calls_.count(call::read), before) << "a part is no read from the start";
  }
  std::string why;
  calls_.failNext(call::pread, EIO);
  EXPECT_EQ(file.readPart(
                0, 10, [](std::string_view) {}, why),
            results_file::read_status::failed);
  EXPECT_EQ(why, "Input/output error");
  posix_results_file missing((folder_ / "none").string(), "", calls_);
  EXPECT_EQ(missing.readPart(
                0, 10, [](std::string_view) {}, why),
            results_file::read_status::missing);
}

TEST_F(posix_results_file_test, OnlyARegularFileIsReadOrWritten) {
  const fs::path fifo = folder_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path link = folder_ / "zero";
  fs::create_symlink("/dev/zero", link);
  const fs::path dir = folder_ / "dir";
  fs::create_directory(dir);
  const fs::path file = folder_ / "file";
  std::ofstream(file) << "x\n";
  const struct {
    std::string path;
    std::string folder;
    std::string appended;  // Why append refuses.
    std::string read;      // What a read finds.
  } kCases[] = {
      {fifo.string(), "", fifo.string() + " is not a regular file",
       "failed:it is not a regular file"},
      {link.string(), "",
       "cannot open " + link.string() + ": it is a symbolic link, not a regular file",
       "failed:it is a symbolic link, not a regular file"},
      {dir.string(), "", "cannot open " + dir.string() + ": Is a directory",
       "failed:it is not a regular file"},
      {"/dev/full", "", "/dev/full is not a regular file", "failed:it is not a regular file"},
      {"/dev/zero", "", "/dev/zero is not a regular file", "failed:it is not a regular file"},
      // The kernel's own files look regular; a write there is the kernel's
      // setting (this one is the test's own name), which nothing takes back.
      {"/proc/self/comm", "", "/proc/self/comm is not a regular file",
       "failed:it is not a regular file"},
      // A folder in the way that is a regular file: even root cannot pass it.
      {(file / "arena/results").string(), (file / "arena").string(),
       "cannot make the folder " + (file / "arena").string() + ": Not a directory",
       "failed:Not a directory"},
      {(file / "results").string(), "",
       "cannot open " + (file / "results").string() + ": Not a directory",
       "failed:Not a directory"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    posix_results_file results(c.path, c.folder);
    EXPECT_EQ(results.append("line\n"), c.appended);
    EXPECT_EQ(readAll(results), c.read);
  }
  EXPECT_EQ(textOf(file), "x\n");
  EXPECT_EQ(textOf("/proc/self/comm").find("line"), std::string::npos)
      << "the kernel's file was written";
}

TEST_F(posix_results_file_test, AFileThatCannotBeReadOrWrittenIsSaid) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "root reads and writes every file whatever its mode";
  }
  const fs::path path = folder_ / "results";
  std::ofstream(path) << "x\n";
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  posix_results_file file(path.string(), "");
  EXPECT_EQ(file.append("line\n"), "cannot open " + path.string() + ": Permission denied");
  EXPECT_EQ(readAll(file), "failed:Permission denied");
  ASSERT_EQ(chmod(folder_.c_str(), 0500), 0);
  posix_results_file inside((folder_ / "arena/results").string(), (folder_ / "arena").string());
  EXPECT_EQ(inside.append("line\n"),
            "cannot make the folder " + (folder_ / "arena").string() + ": Permission denied");
}

// Games that end at once append side by side: each looks at the file's last
// byte only while it holds the file, so it never sees another's line half
// written and never puts an empty line before its own. Where the file
// system has no locks, the line is still kept whole.
TEST_F(posix_results_file_test, AGameLooksAtTheLastByteOnlyWhileItHoldsTheFile) {
  const fs::path path = folder_ / "results";
  int lockTries = 0;
  int lockTriesRefused = 0;
  countLockedAtPread(path, lockTries, lockTriesRefused);
  std::ofstream(path) << "first\n";
  posix_results_file file(path.string(), "", calls_);
  ASSERT_EQ(file.append("second\n"), std::nullopt);
  EXPECT_EQ(lockTries, 1);
  EXPECT_EQ(lockTriesRefused, 1) << "the last byte was looked at with the file not held";
  calls_.failFrom(call::flock, calls_.count(call::flock) + 1, ENOLCK);  // No locks at all.
  ASSERT_EQ(file.append("third\n"), std::nullopt);
  EXPECT_EQ(textOf(path), "first\nsecond\nthird\n");
}

// Each reason is that of the call that failed, though the words around it
// are put together after the call, and an allocation may change errno.
TEST_F(posix_results_file_test, EachReasonIsThatOfTheCallThatFailed) {
  std::ofstream(folder_ / "file") << "x\n";
  const std::string path = (folder_ / "results").string();
  const struct {
    const char* name;
    std::string path;
    std::string folder;
    call fault;  // The call that fails: of itself when nth is 0, or else
    int nth;     // every one of them from the nth on, with error.
    int error;
    std::string why;
  } kCases[] = {
      {"open", (folder_ / "file/results").string(), "", call::open, 0, 0,
       "cannot open " + (folder_ / "file/results").string() + ": Not a directory"},
      {"mkdir", (folder_ / "file/arena/results").string(), (folder_ / "file/arena").string(),
       call::mkdir, 0, 0,
       "cannot make the folder " + (folder_ / "file/arena").string() + ": Not a directory"},
      // The folder above is missing and made; the folder itself is refused.
      {"mkdir after the folder above", (folder_ / "a/b/results").string(),
       (folder_ / "a/b").string(), call::mkdir, 2, EACCES,
       "cannot make the folder " + (folder_ / "a/b").string() + ": Permission denied"},
      {"fstat", path, "", call::fstat, 1, EOVERFLOW,
       "cannot look at " + path + ": Value too large for defined data type"},
      // The size that a take-back would go back to, in the game's turn.
      {"fstat in the turn", path, "", call::fstat, 2, EIO,
       "cannot look at " + path + ": Input/output error"},
      {"fstatfs", path, "", call::fstatfs, 1, EIO,
       "cannot look at the file system that holds " + path + ": Input/output error"},
      {"write", path, "", call::write, 1, EFBIG, "cannot write " + path + ": File too large"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    scripted_system_calls calls;
    if (c.nth != 0) {
      calls.failFrom(c.fault, c.nth, c.error);
    }
    posix_results_file file(c.path, c.folder, calls);
    std::optional<std::string> why;
    {
      const noisy_allocations noise;
      why = file.append("line\n");
    }
    EXPECT_EQ(why, c.why);
  }
  calls_.failFrom(call::fsync, 1, EIO);
  posix_results_file file(path, "", calls_);
  std::optional<std::string> why;
  {
    const noisy_allocations noise;
    why = file.append("line\n");
  }
  EXPECT_EQ(why, "cannot sync " + path + ": Input/output error");
  // A read names the call that failed too, and only a file that is there
  // and not regular is said to be none.
  const struct {
    call fault;
    int error;
    std::string read;
  } kReads[] = {
      {call::fstat, EOVERFLOW, "failed:cannot look at it: Value too large for defined data type"},
      {call::fstatfs, EIO,
       "failed:cannot look at the file system that holds it: Input/output error"},
      {call::read, EIO, "failed:Input/output error"},
  };
  for (const auto& r : kReads) {
    SCOPED_TRACE(static_cast<int>(r.fault));
    scripted_system_calls calls;
    calls.failFrom(r.fault, 1, r.error);
    posix_results_file read(path, "", calls);
    EXPECT_EQ(readAll(read), r.read);
  }
}

// A writer that holds the file and never lets go (stopped, or stuck) keeps
// this game's line out after a second by the clock, whatever a pause between
// two tries takes: it says so and writes nothing, as a line written beside
// the holder would be the holder's to take back. The turn that comes at the
// try when the second is up is a turn all the same; after a pause far past
// the second, the game tries once more before it gives up. Without a clock
// the wait counts the pauses that it asked for, 10 ms each.
TEST_F(posix_results_file_test, AFileHeldElsewhereKeepsTheLineOutAfterASecond) {
  using std::chrono::milliseconds;
  const fs::path path = folder_ / "results";
  const std::string held =
      "cannot lock " + path.string() + ": another game has held it for more than a second";
  const struct {
    const char* name;
    milliseconds pause;  // What each pause takes by the test's clock.
    bool clock;          // Whether the clock can be read.
    int refusals;        // Of the lock: before it is the game's, or all there are.
    std::optional<std::string> why;
  } kCases[] = {
      {"at once", milliseconds(10), true, 0, std::nullopt},
      {"at the first try after a refusal", milliseconds(10), true, 1, std::nullopt},
      {"at the second's last try, 10 ms pauses", milliseconds(10), true, 100, std::nullopt},
      {"never, 10 ms pauses", milliseconds(10), true, 101, held},
      {"at the second's last try, 30 ms pauses", milliseconds(30), true, 34, std::nullopt},
      {"never, 30 ms pauses", milliseconds(30), true, 35, held},
      {"after one pause of two seconds", milliseconds(2000), true, 1, std::nullopt},
      {"never, pauses of two seconds", milliseconds(2000), true, 2, held},
      {"at the last try, without a clock", milliseconds(30), false, 100, std::nullopt},
      {"never, without a clock", milliseconds(30), false, 101, held},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::ofstream(path) << "first\n";
    scripted_system_calls calls;
    calls.pauseTakes = c.pause;
    if (!c.clock) {
      calls.failFrom(call::monotonicClock, 1, EINVAL);
    }
    if (c.why) {
      calls.failFrom(call::flock, 1, EWOULDBLOCK);  // The holder never lets go.
    }
    for (int nth = 1; !c.why && nth <= c.refusals; ++nth) {
      calls.failAt(call::flock, nth, EWOULDBLOCK);
    }
    posix_results_file file(path.string(), "", calls);
    EXPECT_EQ(file.append("second\n"), c.why);
    const int tries = c.why ? c.refusals : c.refusals + 1;
    EXPECT_EQ(calls.count(call::flock), tries);
    EXPECT_EQ(calls.count(call::nanosleep), tries - 1);
    EXPECT_EQ(calls.count(call::write), c.why ? 0 : 1) << "written without the lock";
    EXPECT_EQ(textOf(path), c.why ? "first\n" : "first\nsecond\n");
  }
}

// The writer that holds the file is stuck past the other's wait, and then
// finds the disk full: it takes its cut line back, and only its own. The
// other game, kept out, says so, and what it says holds: no line that a
// game said was kept is ever lost to another's take-back.
TEST_F(posix_results_file_test, AHeldWritersTakeBackNeverTakesAnothersLine) {
  const fs::path path = folder_ / "results";
  std::ofstream(path) << "first\n";
  std::optional<std::string> otherSaid;
  calls_.before = [&](call what, int nth) {
    if (what == call::pread && nth == 1) {  // The holder, stuck as it looks at the last byte.
      posix_results_file other(path.string(), "");
      otherSaid = other.append("other\n");
    }
  };
  calls_.writeLimit = 3;  // The holder's disk is then full.
  posix_results_file holder(path.string(), "", calls_);
  EXPECT_EQ(holder.append("holder\n"),
            "cannot write " + path.string() + ": the line was cut short after 3 of 7 bytes");
  EXPECT_EQ(otherSaid,
            "cannot lock " + path.string() + ": another game has held it for more than a second");
  EXPECT_EQ(textOf(path), "first\n");
}

// Where the file system has no locks at all, the line goes in all the same,
// on a line of its own, and a cut line is never taken back, since what
// follows its start may be another game's.
TEST_F(posix_results_file_test, WithoutLocksTheLineGoesInAndIsNeverTakenBack) {
  const fs::path path = folder_ / "results";
  for (const int error : {ENOLCK, EOPNOTSUPP, EINVAL}) {
    SCOPED_TRACE(std::strerror(error));
    std::ofstream(path) << "first\ncut";
    scripted_system_calls calls;
    calls.failFrom(call::flock, 1, error);
    posix_results_file file(path.string(), "", calls);
    ASSERT_EQ(file.append("second\n"), std::nullopt);
    EXPECT_EQ(calls.count(call::flock), 1) << "a file system without locks is not waited for";
    EXPECT_EQ(textOf(path), "first\ncut\t\nsecond\n");
    calls.writeLimit = 3;
    const std::string stays =
        ", and what went in could not be taken out again: its file system has no locks";
    EXPECT_EQ(file.append("third\n"), "cannot write " + path.string() +
                                          ": the line was cut short after 3 of 6 bytes" + stays);
    EXPECT_EQ(textOf(path), "first\ncut\t\nsecond\nthi");
    // cppcheck-suppress redundantAssignment ; the file read it, through calls.
    calls.writeLimit = static_cast<std::size_t>(-1);
    calls.failNext(call::fsync, EIO);
    EXPECT_EQ(file.append("fourth\n"),
              "cannot sync " + path.string() + ": Input/output error" + stays);
    calls.failNext(call::write, ENOSPC);  // Nothing goes in.
    EXPECT_EQ(file.append("fifth\n"),
              "cannot write " + path.string() + ": No space left on device");
    EXPECT_EQ(calls.count(call::ftruncate), 0);
    EXPECT_EQ(textOf(path), "first\ncut\t\nsecond\nthi\t\nfourth\n");
  }
}

// flock refuses for no want of locks (EBADF, ENOMEM, EIO): the game may be
// beside a writer that holds the file, so it writes nothing and says why,
// naming flock. Only ENOLCK, EOPNOTSUPP and EINVAL say that the file system
// has no locks, and the line then goes in.
TEST_F(posix_results_file_test, AFlockThatFailsForAnotherReasonKeepsNothing) {
  const fs::path path = folder_ / "results";
  const struct {
    int error;
    std::optional<std::string> why;
    std::string kept;
  } kCases[] = {
      {EBADF, "cannot lock " + path.string() + ": flock: Bad file descriptor", "first\n"},
      {ENOMEM, "cannot lock " + path.string() + ": flock: Cannot allocate memory", "first\n"},
      {EIO, "cannot lock " + path.string() + ": flock: Input/output error", "first\n"},
      {ENOLCK, std::nullopt, "first\nsecond\n"},
      {EOPNOTSUPP, std::nullopt, "first\nsecond\n"},
      {EINVAL, std::nullopt, "first\nsecond\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::strerror(c.error));
    std::ofstream(path) << "first\n";
    scripted_system_calls calls;
    calls.failFrom(call::flock, 1, c.error);
    posix_results_file file(path.string(), "", calls);
    std::optional<std::string> why;
    {
      const noisy_allocations noise;
      why = file.append("second\n");
    }
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(calls.count(call::flock), 1);
    EXPECT_EQ(calls.count(call::write), c.why ? 0 : 1);
    EXPECT_EQ(textOf(path), c.kept);
  }
}

// The holder's line is cut short, or its sync fails, after another game,
// which found no locks (ENOLCK beside a holder, as Linux says when its
// table of locks is full), wrote its line after the holder's: the holder
// takes nothing back, as the other's line would go with it, and says so.
// With no other writer, the take-back is made.
TEST_F(posix_results_file_test, ATakeBackTakesNothingWhenAnotherWroteAfterIt) {
  const fs::path path = folder_ / "results";
  const std::string stays =
      ", and what went in could not be taken out again: another game has written to it since";
  const struct {
    const char* name;
    bool cut;  // The holder's write is cut short; or else its sync fails.
    bool other;
    std::string why;
    std::string kept;
  } kCases[] = {
      {"cut, another after it", true, true,
       "cannot write " + path.string() + ": the line was cut short after 3 of 7 bytes" + stays,
       "first\nhol\t\nother\n"},
      {"cut, alone", true, false,
       "cannot write " + path.string() + ": the line was cut short after 3 of 7 bytes", "first\n"},
      {"unsynced, another after it", false, true,
       "cannot sync " + path.string() + ": Input/output error" + stays, "first\nholder\nother\n"},
      {"unsynced, alone", false, false, "cannot sync " + path.string() + ": Input/output error",
       "first\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::ofstream(path) << "first\n";
    scripted_system_calls calls;
    calls.after = [&](call what, int nth) {
      if (what == call::write && nth == 1 && c.other) {
        scripted_system_calls noLocks;
        noLocks.failFrom(call::flock, 1, ENOLCK);
        posix_results_file other(path.string(), "", noLocks);
        EXPECT_EQ(other.append("other\n"), std::nullopt);
      }
    };
    if (c.cut) {
      calls.writeLimit = 3;
    } else {
      calls.failAt(call::fsync, 1, EIO);
    }
    posix_results_file holder(path.string(), "", calls);
    EXPECT_EQ(holder.append("holder\n"), c.why);
    EXPECT_EQ(calls.count(call::ftruncate), c.other ? 0 : 1);
    EXPECT_EQ(textOf(path), c.kept);
  }
}

// Only a failure that loses the line says that it was not kept: a close
// that fails after the sync loses nothing, and a line that stays, unsynced,
// where no lock lets it be taken back, is said to stay.
TEST_F(posix_results_file_test, WhatIsSaidOfAFailedKeepIsTrue) {
  const fs::path path = folder_ / "results";
  const struct {
    const char* name;
    call fault;
    int flockError;  // 0: the lock is the game's.
    std::optional<std::string> why;
    std::string kept;
  } kCases[] = {
      {"a close after the sync", call::close, 0, std::nullopt, "first\nline\n"},
      {"a close after the sync, no locks", call::close, ENOLCK, std::nullopt, "first\nline\n"},
      {"a sync, no locks", call::fsync, ENOLCK,
       "cannot sync " + path.string() +
           ": Input/output error, and what went in could not be taken out again: its file "
           "system has no locks",
       "first\nline\n"},
      {"a sync", call::fsync, 0, "cannot sync " + path.string() + ": Input/output error",
       "first\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::ofstream(path) << "first\n";
    scripted_system_calls calls;
    // Every close fails: that of the file's folder, looked at first, and that of the file.
    calls.failFrom(c.fault, 1, c.fault == call::close ? ENOSPC : EIO);
    if (c.flockError != 0) {
      calls.failFrom(call::flock, 1, c.flockError);
    }
    posix_results_file file(path.string(), "", calls);
    EXPECT_EQ(file.append("line\n"), c.why);
    EXPECT_GE(calls.count(c.fault), 1);
    EXPECT_EQ(textOf(path), c.kept);
  }
}

// A home folder that is not there is no home: nothing is made, and the
// line is not kept, said in one line. Only the folders below a home that is
// there are made.
TEST_F(posix_results_file_test, AHomeThatIsNotThereIsNeverMade) {
  std::ofstream(folder_ / "file") << "x\n";
  const struct {
    const char* name;
    fs::path home;
    std::optional<std::string> why;
  } kCases[] = {
      {"a home that is there", folder_, std::nullopt},
      {"a missing home", folder_ / "missing",
       "cannot open the home folder " + (folder_ / "missing").string() +
           ": No such file or directory"},
      {"a missing home deep down", folder_ / "missing/deep",
       "cannot open the home folder " + (folder_ / "missing/deep").string() +
           ": No such file or directory"},
      {"a home that is a file", folder_ / "file",
       "cannot open the home folder " + (folder_ / "file").string() + ": Not a directory"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path state = c.home / ".local/state/arena";
    posix_results_file file((state / "results").string(), state.string(), c.home.string(), calls_);
    EXPECT_EQ(file.append("line\n"), c.why);
    EXPECT_EQ(fs::exists(state / "results"), !c.why);
  }
  EXPECT_FALSE(fs::exists(folder_ / "missing")) << "a missing home was made";
}

#if defined(__linux__)
// Files of the kernel's own file systems look regular, and a POSIX message
// queue reads as one; none of them is written. A state folder is not made
// in a folder of the kernel's (on cgroup's, a new folder is a new group of
// processes). The types are those that fstatfs gives; the last rows, those
// of real files.
TEST_F(posix_results_file_test, NoLineGoesIntoAFileSystemOfTheKernels) {
  const fs::path path = folder_ / "results";
  const fs::path state = folder_ / "state/arena";
  const struct {
    const char* name;
    long type;
    bool kernels;
  } kCases[] = {
      {"proc", 0x9fa0, true},           {"mqueue", 0x19800202, true},
      {"configfs", 0x62656570, true},   {"hugetlbfs", 0x958458f6, true},
      {"fusectl", 0x65735543, true},    {"resctrl", 0x7655821, true},
      {"bpf", 0xcafe4a11, true},        {"pstore", 0x6165676c, true},
      {"securityfs", 0x73636673, true}, {"efivarfs", 0xde5e81e4, true},
      {"selinuxfs", 0xf97cff8c, true},  {"binfmt_misc", 0x42494e4d, true},
      {"autofs", 0x0187, true},         {"cgroup", 0x27e0eb, true},
      {"cgroup2", 0x63677270, true},    {"tmpfs", 0x01021994, false},
      {"ext4", 0xef53, false},          {"fuse", 0x65735546, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::ofstream(path) << "first\n";
    scripted_system_calls calls;
    calls.fileSystemType = c.type;
    posix_results_file file(path.string(), "", calls);
    EXPECT_EQ(file.append("second\n"),
              c.kernels ? std::optional<std::string>(path.string() + " is not a regular file")
                        : std::nullopt);
    EXPECT_EQ(textOf(path), c.kernels ? "first\n" : "first\nsecond\n");
    // A file that is not there is not made (on mqueue, a message queue).
    posix_results_file fresh((folder_ / "fresh").string(), "", calls);
    EXPECT_EQ(fresh.append("line\n").has_value(), c.kernels);
    EXPECT_EQ(fs::exists(folder_ / "fresh"), !c.kernels) << "a file made on the kernel's";
    fs::remove(folder_ / "fresh");
    posix_results_file inFolder((state / "results").string(), state.string(), calls);
    EXPECT_EQ(inFolder.append("line\n"),
              c.kernels ? std::optional<std::string>(
                              "cannot make the folder " + (folder_ / "state").string() + ": " +
                              folder_.string() + " is on a file system of the kernel's")
                        : std::nullopt);
    EXPECT_EQ(calls.count(call::mkdir), c.kernels ? 0 : 2) << "a folder made in the kernel's";
    fs::remove_all(folder_ / "state");
  }
}
#endif
