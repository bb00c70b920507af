#ifndef ARENA_RESULTS_RESULTS_FILE_H_
#define ARENA_RESULTS_RESULTS_FILE_H_

#include "results/room.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What a writer puts after a last line that it finds cut short, before its
// own line: an empty field, then the line end. The cut line is ended, so
// the next line is one of its own, and it is still no game to any reader
// (a field with no "=" is none).
inline constexpr std::string_view kCutLineEnd = "\t\n";

// Where the kept games are: a file, or the page's storage. Each platform's
// room supplies one (see results_place.h); tests supply their own.
class results_file {
 public:
  // How a read went.
  enum class read_status { read, missing, failed };

  virtual ~results_file() = default;

  // The file's name, for messages.
  virtual const std::string& where() const = 0;

  // Adds one whole line, its line end included, in one write that is
  // synced before this returns; kCutLineEnd goes first when the file does
  // not end in a line end. Empty when the line is kept; otherwise why not.
  virtual std::optional<std::string> append(std::string_view line) = 0;

  // Hands every byte of the file to take, in pieces, in order. On failed,
  // why tells the reason.
  virtual read_status read(const std::function<void(std::string_view)>& take, std::string& why) = 0;

  // As read, but only the bytes from byte from on, at most size of them:
  // fewer where the file is shorter. This one reads the whole file; a file
  // that can be read where it is asked does better.
  virtual read_status readPart(std::uint64_t from, std::uint64_t size,
                               const std::function<void(std::string_view)>& take,
                               std::string& why) {
    std::uint64_t at = 0;
    return read(
        [&](std::string_view bytes) {
          const std::uint64_t start = at;
          at += bytes.size();
          if (at <= from || start >= from + size) {
            return;
          }
          const std::uint64_t skip = start < from ? from - start : 0;
          const std::uint64_t keep =
              std::min<std::uint64_t>(bytes.size() - skip, from + size - start - skip);
          take(bytes.substr(static_cast<std::size_t>(skip), static_cast<std::size_t>(keep)));
        },
        why);
  }
};

#endif  // ARENA_RESULTS_RESULTS_FILE_H_
