// The hall of fame: the table of the best games from a results file of
// many games, read from memory, as --results reads a file.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <string_view>

#include "results/hall_of_fame.h"
#include "results/result_line.h"

namespace {

class memory_file : public results_file {
 public:
  explicit memory_file(std::string bytes) : bytes_(std::move(bytes)) {}
  const std::string& where() const override { return name_; }
  std::optional<std::string> append(std::string_view line) override {
    bytes_ += line;
    return std::nullopt;
  }
  read_status read(const std::function<void(std::string_view)>& take,
                   std::string& /*why*/) override {
    constexpr std::size_t kPiece = std::size_t{64} * 1024;
    for (std::size_t at = 0; at < bytes_.size(); at += kPiece) {
      take(std::string_view(bytes_).substr(at, kPiece));
    }
    return read_status::read;
  }

 private:
  std::string bytes_;
  std::string name_ = "memory";
};

class fixed_clock : public wall_clock {
 public:
  std::int64_t now() const override { return 1797634085; }
};

// games lines of seeded games, each with a replay of about 100 words.
std::string resultsFile(int games) {
  std::string bytes;
  game_record game;
  game.heroCreated = true;
  game.name = "Hero";
  game.result = game_result::defeat;
  game.answers = "Hero 1";
  for (int i = 0; i < 100; ++i) {
    game.answers += " 1";
  }
  for (int i = 0; i < games; ++i) {
    game.stage = 1 + i % 5;
    game.turns = i % 300;
    game.hp = i % 200 - 50;
    bytes += resultLine(game, static_cast<std::uint32_t>(i), "1.1.0", "2026-12-18T22:48:05Z");
  }
  return bytes;
}

int oneColumnEach(std::string_view text) { return static_cast<int>(text.size()); }

void BM_TopTenOfKeptGames(benchmark::State& state) {
  memory_file file(resultsFile(static_cast<int>(state.range(0))));
  const fixed_clock clock;
  hall_of_fame hall(file, clock, "1.1.0");
  for (auto _ : state) {
    std::ostringstream out;
    std::ostringstream errors;
    benchmark::DoNotOptimize(hall.show(false, out, errors, oneColumnEach));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TopTenOfKeptGames)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
