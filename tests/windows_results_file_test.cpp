#include "results/windows/windows_results_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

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

TEST_F(windows_results_file_test, AFolderIsNoResultsFile) {
  windows_results_file file(folder_.wstring(), L"");
  EXPECT_NE(file.append("one\n"), std::nullopt);
  EXPECT_EQ(readAll(file).rfind("failed:", 0), 0U);
  std::ofstream(folder_ / "file") << "x\n";
  windows_results_file below((folder_ / "file" / "arena" / "results").wstring(),
                             (folder_ / "file" / "arena").wstring());
  EXPECT_NE(below.append("one\n"), std::nullopt);
}
