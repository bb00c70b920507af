#ifndef ARENA_TESTS_RESULTS_FILE_PARTS_H_
#define ARENA_TESTS_RESULTS_FILE_PARTS_H_

#include <cstdint>
#include <string>
#include <vector>

// The parts of a results file that each platform's file is asked to read
// where they lie, so that both are held to one table: the lines "0" to
// "19999", of 108,890 bytes, and parts at the start, across a 64 KiB and
// a 128 KiB mark, at the last byte, over the end, at it and past it.
struct results_file_part {
  std::uint64_t from;
  std::uint64_t size;
};

inline std::string numberedLines() {
  std::string bytes;
  for (int i = 0; i < 20000; ++i) {
    bytes += std::to_string(i) + "\n";
  }
  return bytes;
}

inline std::vector<results_file_part> partsOf(const std::string& bytes) {
  return {{0, 0},
          {0, 1},
          {0, 70000},
          {3, 5},
          {65535, 3},
          {65536, 1},
          {100, 131072 + 7},
          {bytes.size() - 1, 1},
          {bytes.size() - 1, 9},
          {bytes.size(), 4},
          {bytes.size() + 10, 4}};
}

// What a read of part gives: the bytes it covers, cut at the end.
inline std::string bytesOfPart(const std::string& bytes, const results_file_part& part) {
  return part.from >= bytes.size() ? "" : bytes.substr(part.from, part.size);
}

#endif  // ARENA_TESTS_RESULTS_FILE_PARTS_H_
