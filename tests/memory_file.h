#ifndef ARENA_TESTS_MEMORY_FILE_H_
#define ARENA_TESTS_MEMORY_FILE_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "results/results_file.h"

// A results file in memory, read back in pieces of 7 bytes, that can be
// made full (an append is refused) or broken (a read fails), now or once a
// line has gone in.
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
    for (std::size_t at = 0; at < bytes.size(); at += 7) {
      take(std::string_view(bytes).substr(at, 7));
    }
    return bytes.empty() ? read_status::missing : read_status::read;
  }

  std::string bytes;
  bool full = false;
  bool broken = false;
  std::function<void()> afterAppend;  // Runs after each append that went in.

 private:
  std::string name_ = "memory";
};

#endif  // ARENA_TESTS_MEMORY_FILE_H_
