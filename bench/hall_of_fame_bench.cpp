// The hall of fame: the table of the best games from a results file of
// many games, read from memory, as --results reads a file.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <string_view>

#include "fixed_clock.h"
#include "memory_file.h"
#include "results/hall_of_fame.h"
#include "results/result_line.h"

namespace {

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
  memory_file file;
  file.bytes = resultsFile(static_cast<int>(state.range(0)));
  file.piece = std::size_t{64} * 1024;  // As a file is read.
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
