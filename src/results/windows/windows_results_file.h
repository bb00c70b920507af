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

// The results file on Windows. Only a file on disk is read or written, never
// through a symbolic link or junction (the file is opened as the link
// itself, and a link is refused). A line is one write to the file opened
// for FILE_APPEND_DATA alone, then FlushFileBuffers; games ending at the same
// moment take turns under a lock, so that they never mix or lose their lines
// (Wine's appends are no single step) nor put an empty line between them.
// folder, when given, is made first.
class windows_results_file : public results_file {
 public:
  windows_results_file(std::wstring path, std::wstring folder);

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
};

#endif  // ARENA_RESULTS_WINDOWS_WINDOWS_RESULTS_FILE_H_
