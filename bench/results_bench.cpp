// The hall of fame's memory at any size: the peak memory (the kernel's
// ru_maxrss of the child) and the wall time of the built game's --results
// and --results --all on generated results files of 1 MB and 100 MB, and of
// 1 GB when asked. The files are made in $TMPDIR (or /tmp), and removed.
// A benchmark, not a test: it prints figures and checks nothing but that
// each run ended with status 0.
// Usage: arena_results_bench [--gigabyte] [ARENA]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_record.h"
#include "results/result_line.h"

namespace {

namespace fs = std::filesystem;

// A results file of about size bytes of whole games of every kind, one in
// ten seeded, each of a name of its own; how many lines it holds.
std::uint64_t makeResultsFile(const fs::path& path, std::uint64_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string block;
  std::uint64_t written = 0;
  std::uint64_t lines = 0;
  game_record game;
  game.heroCreated = true;
  game.answersComplete = true;
  while (written < size) {
    const auto i = static_cast<int>(lines % 1000003);
    game.name = "Hero" + std::to_string(i);
    game.result = static_cast<game_result>(i % 4);
    game.stage = 1 + i % 5;
    game.level = 1 + i % 40;
    game.turns = (i * 7) % 3000;
    game.hp = i % 300 - 20;
    game.mp = i % 90;
    game.answers = game.name + " 1 1 0 y";
    const std::optional<std::uint32_t> seed =
        lines % 10 == 0 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(i))
                        : std::nullopt;
    block += resultLine(game, seed, "1.1.0", "2026-12-18T22:48:05Z");
    ++lines;
    if (block.size() >= (std::size_t{1} << 20U)) {
      out << block;
      written += block.size();
      block.clear();
    }
  }
  out << block;
  return lines;
}

struct run {
  bool ok = false;
  long peakKib = 0;
  double seconds = 0;
};

// Runs the game on the file with the words given, its output to /dev/null.
run runGame(const std::string& arena, const fs::path& file, const std::vector<std::string>& words) {
  std::vector<std::string> argv = {arena};
  argv.insert(argv.end(), words.begin(), words.end());
  argv.insert(argv.end(), {"--results-file", file.string()});
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  std::transform(argv.begin(), argv.end(), std::back_inserter(pointers),
                 [](std::string& word) { return word.data(); });
  pointers.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int nothing = open("/dev/null", O_WRONLY);
    dup2(nothing, STDOUT_FILENO);
    dup2(nothing, STDERR_FILENO);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  run result;
  int status = 0;
  rusage usage{};
  if (child > 0 && wait4(child, &status, 0, &usage) == child) {
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.peakKib = usage.ru_maxrss;
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  bool gigabyte = false;
  std::string arena = ARENA_PROGRAM;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--gigabyte") {
      gigabyte = true;
    } else {
      arena = word;
    }
  }
  const char* const tmp = std::getenv("TMPDIR");
  const fs::path folder = fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") /
                          ("arena-results-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::vector<std::pair<std::string, std::uint64_t>> sizes = {{"1 MB", 1000000},
                                                              {"100 MB", 100000000}};
  if (gigabyte) {
    sizes.emplace_back("1 GB", 1000000000);
  }
  std::printf("%s\n%-8s %10s  %-16s %12s %10s\n", arena.c_str(), "file", "lines", "command",
              "peak memory", "wall time");
  bool allRan = true;
  for (const auto& [name, size] : sizes) {
    const fs::path file = folder / "results";
    const std::uint64_t lines = makeResultsFile(file, size);
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--results"}, std::vector<std::string>{"--results", "--all"}}) {
      const run result = runGame(arena, file, words);
      allRan = allRan && result.ok;
      std::string command;
      for (const std::string& word : words) {
        command += (command.empty() ? "" : " ") + word;
      }
      std::printf("%-8s %10llu  %-16s %9.1f MB %8.2f s%s\n", name.c_str(),
                  static_cast<unsigned long long>(lines), command.c_str(),
                  static_cast<double>(result.peakKib) / 1024.0, result.seconds,
                  result.ok ? "" : "  (failed)");
      std::fflush(stdout);
    }
    fs::remove(file);
  }
  fs::remove_all(folder);
  return allRan ? 0 : 1;
}
