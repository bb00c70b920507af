#include "results/windows/windows_results_file.h"

#include <windows.h>  // for CreateFileW, ReOpenFile, SetFileInformationByHandle

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "text/utf8.h"

namespace {

constexpr DWORD kReadPiece = 64 * 1024;

std::string utf8Of(const std::wstring& wide) {
  if (wide.empty()) {
    return "";
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(), size,
                      nullptr, nullptr);
  return narrow;
}

// The system's words for an error, as one line.
std::string reason(DWORD error) {
  char* text = nullptr;
  const DWORD size = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string words =
      size != 0 && text != nullptr ? std::string(text, size) : "error " + std::to_string(error);
  LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) {
    words.pop_back();
  }
  return words;
}

// Closes the handle at the end of the scope.
class open_handle {
 public:
  explicit open_handle(HANDLE handle) : handle_(handle) {}
  ~open_handle() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
    }
  }
  open_handle(const open_handle&) = delete;
  open_handle& operator=(const open_handle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Whether the game may hold the results file alone.
enum class turn {
  ours,      // The game holds the lock: what it writes, it may take back.
  held,      // Another game held it for all of the wait: nothing may be written.
  no_locks,  // The file system has no locks: the line goes in, never taken back.
  failed,    // The lock could not be asked for: nothing may be written.
};

// The byte of the file that writers take turns at: the byte at 2^62, far
// past any end of the file. Windows locks keep out every other handle's
// reads and writes of what they cover, so a lock there keeps writers apart
// and lets readers of the file pass.
OVERLAPPED turnPlace() {
  OVERLAPPED at{};
  at.OffsetHigh = 0x40000000;
  return at;
}

// A file system that has no locks at all says so with one of these.
bool meansNoLocks(DWORD error) {
  return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_CALL_NOT_IMPLEMENTED;
}

// Holds the results file for one writer while it lives, when its turn
// comes. Writers take turns, and write only in their turn: the last byte
// looked at is never that of a line another game is writing at that moment,
// and what a writer takes back of its own line is its own alone. Another
// game keeps its line in far less than a second; one that holds the file
// for longer (stopped, or stuck on a slow disk) keeps this game's line out,
// as writing beside it could lose the line to its take-back. Each try asks
// for the lock without waiting: a wait of LockFileEx's own has no end.
class writer_turn {
 public:
  writer_turn(HANDLE file, windows_file_calls& calls) : file_(file), calls_(calls) {
    // Timed by the clock: a pause of 10 ms takes a tick of the system's
    // timer, 15.6 ms, or far longer on a loaded machine.
    constexpr ULONGLONG kWait = 1000;  // Milliseconds: a second.
    constexpr DWORD kPause = 10;
    const ULONGLONG start = calls_.getTickCount64();
    for (;;) {
      OVERLAPPED at = turnPlace();
      if (calls_.lockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 1, &at) !=
          0) {
        taken_ = turn::ours;
        return;
      }
      error_ = GetLastError();
      if (error_ != ERROR_LOCK_VIOLATION) {
        taken_ = meansNoLocks(error_) ? turn::no_locks : turn::failed;
        return;
      }
      if (calls_.getTickCount64() - start >= kWait) {
        taken_ = turn::held;
        return;
      }
      calls_.sleep(kPause);
    }
  }
  ~writer_turn() {
    if (taken_ == turn::ours) {
      OVERLAPPED at = turnPlace();
      UnlockFileEx(file_, 0, 1, 0, &at);
    }
  }
  writer_turn(const writer_turn&) = delete;
  writer_turn& operator=(const writer_turn&) = delete;

  turn taken() const { return taken_; }
  // Why the lock could not be asked for, when it could not.
  DWORD error() const { return error_; }

 private:
  HANDLE file_;
  windows_file_calls& calls_;
  turn taken_ = turn::held;
  DWORD error_ = ERROR_SUCCESS;
};

// A file on disk, and no link, folder or device.
bool isPlainFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) != 0 &&
         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

bool endsInLineEnd(HANDLE file) {
  LARGE_INTEGER size;
  if (GetFileSizeEx(file, &size) == 0 || size.QuadPart == 0) {
    return true;
  }
  OVERLAPPED at{};
  const LONGLONG last = size.QuadPart - 1;
  at.Offset = static_cast<DWORD>(last & 0xffffffff);
  at.OffsetHigh = static_cast<DWORD>(last >> 32);
  char byte = '\n';
  DWORD got = 0;
  return ReadFile(file, &byte, 1, &got, &at) == 0 || got != 1 || byte == '\n';
}

// Takes the file back to size, through a handle of its own on the very file
// that file is open on: the game's own handle appends and cannot truncate.
// Why it could not, when it could not.
std::optional<DWORD> takeBack(windows_file_calls& calls, HANDLE file, LONGLONG size) {
  const open_handle truncating(
      calls.reOpenFile(file, FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, 0));
  if (truncating.get() == INVALID_HANDLE_VALUE) {
    return GetLastError();
  }
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  if (calls.setFileInformationByHandle(truncating.get(), FileEndOfFileInfo, &end, sizeof end) ==
      0) {
    return GetLastError();
  }
  return std::nullopt;
}

}  // namespace

windows_results_file::windows_results_file(std::wstring path, std::wstring folder,
                                           windows_file_calls& calls)
    : path_(std::move(path)),
      folder_(std::move(folder)),
      shown_(printable(utf8Of(path_))),
      calls_(calls) {}

std::optional<std::string> windows_results_file::append(std::string_view line) {
  if (!folder_.empty() && CreateDirectoryW(folder_.c_str(), nullptr) == 0) {
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
      return "cannot make the folder " + utf8Of(folder_) + ": " + reason(error);
    }
  }
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end.
  const open_handle file(CreateFileW(path_.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return "cannot open " + shown_ + ": " + reason(error);
  }
  if (!isPlainFile(file.get())) {
    return shown_ + " is not a regular file";
  }
  const writer_turn turn(file.get(), calls_);
  switch (turn.taken()) {
    case turn::held:
      return "cannot lock " + shown_ + ": another game has held it for more than a second";
    case turn::failed: return "cannot lock " + shown_ + ": " + reason(turn.error());
    case turn::ours:
    case turn::no_locks: break;
  }
  const bool ours = turn.taken() == turn::ours;
  // The size that a take-back goes back to, noted in the game's turn: a line
  // that could not be taken back is never written.
  LARGE_INTEGER before{};
  if (ours && GetFileSizeEx(file.get(), &before) == 0) {
    const DWORD error = GetLastError();
    return "cannot look at " + shown_ + ": " + reason(error);
  }
  // What went in of a line that is said not to be kept is taken out again,
  // in the game's turn, so that it never reads as a game and no other
  // game's line goes with it. Without locks it stays, cut, and the next line
  // starts on a line of its own. Where it stays, the game says so, as it
  // may then read as a game.
  const auto takenBack = [&](std::string said) {
    const std::string stays = ", and what went in could not be taken out again: ";
    if (!ours) {
      return said + stays + "its file system has no locks";
    }
    if (const std::optional<DWORD> error = takeBack(calls_, file.get(), before.QuadPart)) {
      return said + stays + reason(*error);
    }
    return said;
  };
  std::string whole;
  if (!endsInLineEnd(file.get())) {
    whole += kCutLineEnd;
  }
  whole += line;
  DWORD put = 0;
  if (calls_.writeFile(file.get(), whole.data(), static_cast<DWORD>(whole.size()), &put) == 0) {
    const DWORD error = GetLastError();
    const std::string said = "cannot write " + shown_ + ": " + reason(error);
    // A failed write may have put some of its bytes: in the game's turn they
    // are taken out again, whatever it says it put.
    return ours || put != 0 ? takenBack(said) : said;
  }
  if (put != whole.size()) {
    const std::string said = "cannot write " + shown_ + ": the line was cut short after " +
                             std::to_string(put) + " of " + std::to_string(whole.size()) + " bytes";
    return put == 0 ? said : takenBack(said);
  }
  if (calls_.flushFileBuffers(file.get()) == 0) {
    const DWORD error = GetLastError();
    return takenBack("cannot sync " + shown_ + ": " + reason(error));
  }
  return std::nullopt;
}

results_file::read_status windows_results_file::read(
    const std::function<void(std::string_view)>& take, std::string& why) {
  return readBytes(std::nullopt, take, why);
}

results_file::read_status windows_results_file::readPart(
    std::uint64_t from, std::uint64_t size, const std::function<void(std::string_view)>& take,
    std::string& why) {
  return readBytes(std::make_pair(from, size), take, why);
}

results_file::read_status windows_results_file::readBytes(
    std::optional<std::pair<std::uint64_t, std::uint64_t>> part,
    const std::function<void(std::string_view)>& take, std::string& why) {
  const open_handle file(
      CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return read_status::missing;
    }
    why = reason(error);
    return read_status::failed;
  }
  if (!isPlainFile(file.get())) {
    why = "it is not a regular file";
    return read_status::failed;
  }
  std::vector<char> piece(kReadPiece);
  std::uint64_t done = 0;
  for (;;) {
    DWORD got = 0;
    BOOL went = FALSE;
    if (part) {
      const std::uint64_t left = part->second - done;
      if (left == 0) {
        return read_status::read;
      }
      // A read where it is asked: the offset goes in the OVERLAPPED.
      OVERLAPPED at{};
      const std::uint64_t offset = part->first + done;
      at.Offset = static_cast<DWORD>(offset & 0xffffffffU);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32U);
      went = ReadFile(file.get(), piece.data(),
                      static_cast<DWORD>(std::min<std::uint64_t>(left, kReadPiece)), &got, &at);
      if (went == 0 && GetLastError() == ERROR_HANDLE_EOF) {
        return read_status::read;
      }
    } else {
      went = ReadFile(file.get(), piece.data(), kReadPiece, &got, nullptr);
    }
    if (went == 0) {
      const DWORD error = GetLastError();
      why = reason(error);
      return read_status::failed;
    }
    if (got == 0) {
      return read_status::read;
    }
    done += got;
    take(std::string_view(piece.data(), got));
  }
}
