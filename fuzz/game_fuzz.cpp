// Feeds the fuzzer's bytes to a whole game as the player's typing, with the
// game's chances and the system's failures taken from the front:
//   byte 0          how many draw bytes follow (0 to 63)
//   byte 1          output fails after this many times 64 bytes (0: never)
//   byte 2          input fails at this read (0: never)
//   next bytes      the draws, used in turn and over again
//   the rest        the typed input, handed over at most 16 bytes a read
// Every game must end within bounded output for its input. A game whose
// output or input fails must end soon after, reading nothing more. The
// console is a terminal's: whatever bytes the name and the other answers
// hold, what it gets holds no control but its clears and line ends, no byte
// that is no UTF-8, no C1 character and no control that reorders a line.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/random_source.h"
#include "game/stages.h"
#include "terminal/io_failure.h"
#include "terminal/stream_console.h"
#include "text/utf8.h"

namespace {

struct failure_plan {
  std::size_t outputBudget = 0;  // Bytes written before a write fails; 0: never.
  int failingRead = 0;           // The read that fails, from 1; 0: never.
};

// Whether a delivery holds only what a terminal may be shown: printable
// ASCII, the line end, the console's own clear, and characters that are
// neither C1 nor a reordering control. Each delivery is whole characters,
// as the held output is delivered between them.
bool showsOnlyText(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto byte = static_cast<unsigned char>(bytes.front());
    if (byte < 0x80) {
      if ((byte < 0x20 && byte != '\n' && byte != '\f') || byte == 0x7f) {
        return false;
      }
      bytes.remove_prefix(1);
      continue;
    }
    const utf8_character next = decodeCharacter(bytes);
    const char32_t code = next.code;
    if (next.length == 0 || code <= 0x9f || code == 0x061c || code == 0x200e || code == 0x200f ||
        (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069)) {
      return false;
    }
    bytes.remove_prefix(next.length);
  }
  return true;
}

// A terminal's console over the same held output and read input as the
// program's, with a system that fails as planned.
class fuzz_console : public stream_console {
 public:
  fuzz_console(std::string typed, failure_plan plan)
      : stream_console(true), typed_(std::move(typed)), plan_(plan) {}

  ~fuzz_console() override { close(); }

  void clear() override {
    countStepAfterFailure();
    output().control("\f");
  }

  std::size_t written() const { return written_; }
  // Screen controls the game made after a failure: it must stop soon.
  int stepsAfterFailure() const { return stepsAfterFailure_; }

 private:
  bool write(std::string_view bytes) override {
    if (!showsOnlyText(bytes)) {
      std::abort();  // A name or an answer reached the terminal as it was typed.
    }
    if (plan_.outputBudget != 0 && written_ + bytes.size() > plan_.outputBudget) {
      fail(io_failure{"write", ENOSPC});
      return false;
    }
    written_ += bytes.size();
    return true;
  }

  std::size_t read(char* into, std::size_t size) override {
    if (failure()) {
      std::abort();  // A read after the output or the input had failed.
    }
    if (++reads_ == plan_.failingRead) {
      fail(io_failure{"read", EIO});
      return 0;
    }
    const std::size_t given = std::min({size, std::size_t{16}, typed_.size() - at_});
    typed_.copy(into, given, at_);
    at_ += given;
    return given;
  }

  // Every pause asks this once, so it counts the pause as a screen step too;
  // the pause then delivers its prompt, as on a terminal, and waits for nothing.
  bool waitsForKeys() const override {
    countStepAfterFailure();
    return true;
  }
  void waitForKey() override {}
  void release(bool /*delivered*/) override {}

  void countStepAfterFailure() const {
    if (failure()) {
      ++stepsAfterFailure_;
    }
  }

  std::string typed_;
  std::size_t at_ = 0;
  failure_plan plan_;
  std::size_t written_ = 0;
  int reads_ = 0;
  mutable int stepsAfterFailure_ = 0;
};

// Draws from a short list, over and over; a list of none always draws 0.
class cycling_random : public random_source {
 public:
  explicit cycling_random(std::vector<int> draws) : draws_(std::move(draws)) {}

  void reseed() override {}
  int draw() override {
    if (draws_.empty()) {
      return 0;
    }
    const int next = draws_[next_];
    next_ = (next_ + 1) % draws_.size();
    return next;
  }

 private:
  std::vector<int> draws_;
  std::size_t next_ = 0;
};

// Far more than any game writes per byte typed, far less than a runaway.
constexpr std::size_t kOutputPerByte = std::size_t{64} * 1024;
constexpr std::size_t kOutputBase = std::size_t{1024} * 1024;
// One turn's worth of clears and pauses, level-ups included, with room to spare.
constexpr int kStepsToTheNextQuestion = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 3;
  if (size < kHeader) {
    return 0;
  }
  const failure_plan plan{std::size_t{data[1]} * 64, data[2]};
  const std::size_t drawCount = std::min<std::size_t>(data[0] % 64, size - kHeader);
  const std::vector<int> draws(data + kHeader, data + kHeader + drawCount);
  std::string typed(reinterpret_cast<const char*>(data + kHeader + drawCount),
                    size - kHeader - drawCount);
  const std::size_t typedSize = typed.size();

  fuzz_console con(std::move(typed), plan);
  cycling_random chance(draws);
  playGame(con, chance);
  if (con.written() > kOutputBase + kOutputPerByte * typedSize) {
    std::abort();
  }
  if (con.failure() && con.stepsAfterFailure() > kStepsToTheNextQuestion) {
    std::abort();  // The game went on long after its output or input had failed.
  }
  return 0;
}
