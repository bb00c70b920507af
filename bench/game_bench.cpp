// The game logic alone: a full five-stage game with scripted typing and
// draws, written to a stream that keeps nothing.
#include <benchmark/benchmark.h>

#include <istream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "game/console.h"
#include "game/random_source.h"
#include "game/stages.h"

namespace {

class null_buffer : public std::streambuf {
 protected:
  int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
  std::streamsize xsputn(const char* /*text*/, std::streamsize count) override { return count; }
};

class null_console : public console {
 public:
  explicit null_console(const std::string& typed) : in_(typed) {}

  std::ostream& out() override { return out_; }
  std::istream& in() override { return in_; }
  void clear() override { out_ << '\f' << std::flush; }
  void pause() override { out_ << kPausePrompt << std::endl; }
  int columnsOf(std::string_view text) const override { return static_cast<int>(text.size()); }

 private:
  std::istringstream in_;
  null_buffer buffer_;
  std::ostream out_{&buffer_};
};

// Every draw 10: the hero wins all five stages (see the whole-game tests).
class steady_random : public random_source {
 public:
  void reseed() override {}
  int draw() override { return 10; }
};

std::string winningSession() {
  std::string typed = "Hero\n1\n";
  for (int i = 0; i < 400; ++i) {
    typed += "1\n";
  }
  return typed;
}

void BM_FullGame(benchmark::State& state) {
  const std::string typed = winningSession();
  std::size_t turns = 0;
  for (auto _ : state) {
    null_console con(typed);
    steady_random chance;
    playGame(con, chance);
    // Commands left unread tell how many turns the game took.
    std::string left;
    std::size_t unread = 0;
    while (con.in() >> left) {
      ++unread;
    }
    turns = 400 - unread;
  }
  state.counters["turns"] = static_cast<double>(turns);
  state.counters["per_turn"] =
      benchmark::Counter(static_cast<double>(turns), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_FullGame)->Unit(benchmark::kMicrosecond);

}  // namespace
