// Feeds the fuzzer's bytes to a whole game as the player's typing, with the
// game's chances taken from the front of the same bytes:
//   byte 0          how many draw bytes follow (0 to 63)
//   next bytes      the draws, used in turn and over again
//   the rest        the typed input
// Every game must end with status 0, within bounded output for its input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "console.h"
#include "random_source.h"
#include "stages.h"

namespace {

// Counts what is written and keeps none of it.
class counting_buffer : public std::streambuf {
 public:
  std::size_t written() const { return written_; }

 protected:
  int_type overflow(int_type ch) override {
    ++written_;
    return traits_type::not_eof(ch);
  }
  std::streamsize xsputn(const char* /*text*/, std::streamsize count) override {
    written_ += static_cast<std::size_t>(count);
    return count;
  }

 private:
  std::size_t written_ = 0;
};

class fuzz_console : public console {
 public:
  explicit fuzz_console(const std::string& typed) : in_(typed) {}

  std::ostream& out() override { return out_; }
  std::istream& in() override { return in_; }
  void clear() override { out_ << '\f'; }
  void pause() override { out_ << "Press any key to continue . . . " << std::endl; }
  std::size_t written() const { return buffer_.written(); }

 private:
  std::istringstream in_;
  counting_buffer buffer_;
  std::ostream out_{&buffer_};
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::size_t drawCount = std::min<std::size_t>(data[0] % 64, size - 1);
  const std::vector<int> draws(data + 1, data + 1 + drawCount);
  const std::string typed(reinterpret_cast<const char*>(data + 1 + drawCount),
                          size - 1 - drawCount);

  fuzz_console con(typed);
  cycling_random chance(draws);
  if (playGame(con, chance) != 0) {
    std::abort();
  }
  if (con.written() > kOutputBase + kOutputPerByte * typed.size()) {
    std::abort();
  }
  return 0;
}
