#ifndef ARENA_TESTS_MEMORY_FILE_H_
#define ARENA_TESTS_MEMORY_FILE_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "results/results_file.h"

// A results file in memory, read back in pieces of 7 bytes (so that a line
// is split across pieces), or of any size asked for, that can be made full
// (an append is refused) or broken (a read fails), now or once a line has
// gone in.
class memory_file : public results_file {
 public:
  const std::string& where() const override { return name_; }
  std::optional<std::string> append(std::string_view line) override {
    if (full) {
      return "no room";
    }
    bytes += line;
    if (afterAppend) {
      afterAppend();
    }
    return std::nullopt;
  }
  read_status read(const std::function<void(std::string_view)>& take, std::string& why) override {
    if (broken) {
      why = "broken";
      return read_status::failed;
    }
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      take(std::string_view(bytes).substr(at, piece));
    }
    return bytes.empty() ? read_status::missing : read_status::read;
  }

  std::string bytes;
  std::size_t piece = 7;  // The bytes of each piece a read hands on.
  bool full = false;
  bool broken = false;
  std::function<void()> afterAppend;  // Runs after each append that went in.

 private:
  std::string name_ = "memory";
};

#endif  // ARENA_TESTS_MEMORY_FILE_H_
