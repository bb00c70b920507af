#ifndef ARENA_RESULTS_WINDOWS_WINDOWS_RESULTS_FILE_H_
#define ARENA_RESULTS_WINDOWS_WINDOWS_RESULTS_FILE_H_

#include "results/windows/room.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "results/results_file.h"
#include "results/windows/windows_file_calls.h"

// The results file on Windows. Only a file on disk is read or written, never
// through a symbolic link or junction (the file is opened as the link
// itself, and a link is refused). A line is one write to the file opened
// for FILE_APPEND_DATA alone, then FlushFileBuffers, made only while the game
// holds the file's lock (a wait of a second at most), so that games ending
// at the same moment never mix or lose their lines (Wine's appends are no
// single step) nor put an empty line between them, and a line taken back is
// always the taker's own. folder, when given, is made first. The turn and
// the write go through calls, the system's own unless a test's.
class windows_results_file : public results_file {
 public:
  windows_results_file(std::wstring path, std::wstring folder,
                       windows_file_calls& calls = windowsFileCalls());

  const std::string& where() const override { return shown_; }
  std::optional<std::string> append(std::string_view line) override;
  read_status read(const std::function<void(std::string_view)>& take, std::string& why) override;
  // Where it is asked, by an offset given to ReadFile.
  read_status readPart(std::uint64_t from, std::uint64_t size,
                       const std::function<void(std::string_view)>& take,
                       std::string& why) override;

 private:
  // The whole file, or the part (from, size) of it.
  read_status readBytes(std::optional<std::pair<std::uint64_t, std::uint64_t>> part,
                        const std::function<void(std::string_view)>& take, std::string& why);

  const std::wstring path_;
  const std::wstring folder_;
  const std::string shown_;  // The path in UTF-8 for messages, by the name rule (text/utf8.h).
  windows_file_calls& calls_;
};

#endif  // ARENA_RESULTS_WINDOWS_WINDOWS_RESULTS_FILE_H_
