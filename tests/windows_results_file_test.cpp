#include "results/windows/windows_results_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "noisy_allocations.h"

namespace {

namespace fs = std::filesystem;

// What the system says of an error, as one line without its full stop.
std::string wordsOf(DWORD error) {
  char text[512] = {};
  const DWORD size = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                    nullptr, error, 0, text, sizeof text, nullptr);
  std::string words(text, size);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) {
    words.pop_back();
  }
  return words;
}

std::string readAll(results_file& file) {
  std::string bytes;
  std::string why;
  switch (file.read([&bytes](std::string_view piece) { bytes += piece; }, why)) {
    case results_file::read_status::read: return "read:" + bytes;
    case results_file::read_status::missing: return "missing";
    case results_file::read_status::failed: return "failed:" + why;
  }
  return "";
}

class windows_results_file_test : public testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() / ("arena-results-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

}  // namespace

TEST_F(windows_results_file_test, LinesAreAppendedWholeInAFolderOfTheirOwn) {
  const fs::path arena = folder_ / "arena";
  windows_results_file file((arena / "results").wstring(), arena.wstring());
  EXPECT_EQ(readAll(file), "missing");
  ASSERT_EQ(file.append("one\n"), std::nullopt);
  ASSERT_EQ(file.append("two\n"), std::nullopt);
  EXPECT_EQ(readAll(file), "read:one\ntwo\n");
  std::ofstream(arena / "results", std::ios::app | std::ios::binary) << "cut sho";
  ASSERT_EQ(file.append("three\n"), std::nullopt);
  EXPECT_EQ(readAll(file), "read:one\ntwo\ncut sho\nthree\n");
}

// A part of the file is read where it lies and no further: a part past the
// end is nothing, and one over the end is cut at it.
TEST_F(windows_results_file_test, APartIsReadWhereItLiesAndNoFurther) {
  const fs::path path = folder_ / "results";
  std::string bytes;
  for (int i = 0; i < 20000; ++i) {
    bytes += std::to_string(i) + "\n";
  }
  std::ofstream(path, std::ios::binary) << bytes;
  windows_results_file file(path.wstring(), L"");
  const struct {
    std::uint64_t from;
    std::uint64_t size;
  } kCases[] = {{0, 0},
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
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.from) + "+" + std::to_string(c.size));
    std::string part;
    std::string why;
    EXPECT_EQ(file.readPart(
                  c.from, c.size, [&part](std::string_view piece) { part += piece; }, why),
              results_file::read_status::read);
    EXPECT_EQ(part, c.from >= bytes.size() ? "" : bytes.substr(c.from, c.size));
  }
  std::string why;
  windows_results_file missing((folder_ / "none").wstring(), L"");
  EXPECT_EQ(missing.readPart(
                0, 10, [](std::string_view) {}, why),
            results_file::read_status::missing);
}

TEST_F(windows_results_file_test, AFolderIsNoResultsFile) {
  windows_results_file file(folder_.wstring(), L"");
  EXPECT_NE(file.append("one\n"), std::nullopt);
  EXPECT_EQ(readAll(file).rfind("failed:", 0), 0U);
  std::ofstream(folder_ / "file") << "x\n";
  windows_results_file below((folder_ / "file" / "arena" / "results").wstring(),
                             (folder_ / "file" / "arena").wstring());
  EXPECT_NE(below.append("one\n"), std::nullopt);
}

// Each reason is that of the call that failed, though the words around it
// are put together after the call, and an allocation may change the last
// error.
TEST_F(windows_results_file_test, EachReasonIsThatOfTheCallThatFailed) {
  std::ofstream(folder_ / "file") << "x\n";
  const fs::path folder = folder_ / "file" / "arena";
  windows_results_file below((folder / "results").wstring(), folder.wstring());
  const fs::path missing = folder_ / "missing" / "results";
  windows_results_file nowhere(missing.wstring(), L"");
  std::optional<std::string> notMade;
  std::optional<std::string> notOpened;
  {
    const noisy_allocations noise;
    notMade = below.append("one\n");
    notOpened = nowhere.append("one\n");
  }
  EXPECT_EQ(notMade,
            "cannot make the folder " + folder.string() + ": " + wordsOf(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(notOpened, "cannot open " + missing.string() + ": " + wordsOf(ERROR_PATH_NOT_FOUND));
}

// Games that end at once after a line cut short: one puts a line end before
// its line, and every other finds the file ending in one, since each looks
// at the last byte only while it holds the file. No line is lost, and no
// empty line comes between two.
TEST_F(windows_results_file_test, GamesEndingAtOnceAfterACutLinePutNoEmptyLine) {
  const fs::path path = folder_ / "results";
  std::ofstream(path, std::ios::binary) << "cut sho";
  constexpr std::size_t kGames = 50;
  std::vector<std::optional<std::string>> refusals(kGames);
  std::atomic<std::size_t> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> games;
  for (std::size_t i = 0; i < kGames; ++i) {
    games.emplace_back([&, i] {
      windows_results_file file(path.wstring(), L"");
      ++ready;
      while (!go) {
        std::this_thread::yield();
      }
      refusals[i] = file.append("game " + std::to_string(i) + "\n");
    });
  }
  while (ready < kGames) {
    std::this_thread::yield();
  }
  go = true;
  for (std::thread& game : games) {
    game.join();
  }
  EXPECT_EQ(refusals, std::vector<std::optional<std::string>>(kGames));
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), kGames + 1);
  EXPECT_EQ(lines.front(), "cut sho");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 0) << "an empty line";
}
