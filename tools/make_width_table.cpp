// Writes src/text/width_table.cpp: the columns of every code point as
// utf8proc gives them (utf8proc_charwidth), twice: packed in runs, and as
// two stages, the block of each 256 code points and each distinct block's
// widths in two bits each, which the game reads in constant time. The game
// reads the table on every platform, so that Linux, Windows and the browser
// page pad names alike. Run it through the build's width_table target after a
// change of utf8proc's release, and commit what it writes.
//
// Usage: make_width_table OUTPUT-FILE

#include <utf8proc.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <vector>

namespace {

constexpr std::uint32_t kLastCode = 0x10ffff;
constexpr int kRunsPerLine = 6;
constexpr int kBytesPerLine = 16;
// The shape of the two stages, as text/width_table.h names it; the table
// written checks that the header agrees.
constexpr unsigned kBlockBits = 8;
constexpr std::uint32_t kBlockCodes = 1U << kBlockBits;
constexpr std::uint32_t kBlockBytes = kBlockCodes / 4;
constexpr std::uint32_t kBlocks = (kLastCode + 1) / kBlockCodes;

int widthOf(std::uint32_t code) { return utf8proc_charwidth(static_cast<utf8proc_int32_t>(code)); }

// Each run is its first code point shifted left by two, with its width (0,
// 1 or 2) in the low bits; a run lasts until the next one starts.
std::vector<std::uint32_t> widthRuns() {
  std::vector<std::uint32_t> runs;
  int previous = -1;
  for (std::uint32_t code = 0; code <= kLastCode; ++code) {
    const int width = widthOf(code);
    if (width != previous) {
      runs.push_back(code << 2U | static_cast<std::uint32_t>(width));
      previous = width;
    }
  }
  return runs;
}

// The two stages: for each block of kBlockCodes code points, the number of
// its widths among the distinct blocks; and those blocks, each code point's
// width in two bits, four to a byte, the first in the lowest bits.
struct two_stages {
  std::vector<std::uint8_t> blockOf;
  std::vector<std::uint8_t> blocks;
};

two_stages twoStages() {
  two_stages stages;
  std::map<std::array<std::uint8_t, kBlockBytes>, std::uint8_t> numbers;
  for (std::uint32_t block = 0; block < kBlocks; ++block) {
    std::array<std::uint8_t, kBlockBytes> packed{};
    for (std::uint32_t offset = 0; offset < kBlockCodes; ++offset) {
      const auto width = static_cast<unsigned>(widthOf(block * kBlockCodes + offset));
      packed[offset / 4] =
          static_cast<std::uint8_t>(packed[offset / 4] | width << (offset % 4 * 2));
    }
    const auto found = numbers.find(packed);
    if (found != numbers.end()) {
      stages.blockOf.push_back(found->second);
      continue;
    }
    if (numbers.size() > UINT8_MAX) {
      std::cerr << "make_width_table: more distinct blocks than a byte can number\n";
      std::exit(1);
    }
    const auto number = static_cast<std::uint8_t>(numbers.size());
    numbers.emplace(packed, number);
    stages.blockOf.push_back(number);
    stages.blocks.insert(stages.blocks.end(), packed.begin(), packed.end());
  }
  return stages;
}

void writeBytes(std::ostream& out, const char* name, const std::vector<std::uint8_t>& bytes) {
  out << "const std::uint8_t " << name << "[] = {\n";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out << (i % kBytesPerLine == 0 ? "    " : " ") << "0x" << std::hex << std::setw(2)
        << std::setfill('0') << static_cast<unsigned>(bytes[i]) << std::dec << ",";
    if (i % kBytesPerLine == kBytesPerLine - 1 || i + 1 == bytes.size()) {
      out << "\n";
    }
  }
  out << "};\n";
}

void writeTable(std::ostream& out, const std::vector<std::uint32_t>& runs,
                const two_stages& stages) {
  out << "// Made by tools/make_width_table.cpp from utf8proc " << utf8proc_version()
      << " (Unicode " << utf8proc_unicode_version() << "): do not edit.\n"
      << "// The columns are utf8proc's (MIT, licenses/utf8proc.txt), which takes\n"
      << "// them from the Unicode Character Database (Unicode-DFS-2016,\n"
      << "// licenses/unicode.txt); here they are changed in form, into runs and two stages.\n"
      << "// SPDX-License-Identifier: MIT AND Unicode-DFS-2016\n"
      << "#include \"text/width_table.h\"\n\n"
      << "// clang-format off\n"
      << "const char kWidthTableUtf8proc[] = \"" << utf8proc_version() << "\";\n\n"
      << "const std::uint32_t kWidthRuns[] = {\n";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    out << (i % kRunsPerLine == 0 ? "    " : " ") << "0x" << std::hex << std::setw(8)
        << std::setfill('0') << runs[i] << std::dec << ",";
    if (i % kRunsPerLine == kRunsPerLine - 1 || i + 1 == runs.size()) {
      out << "\n";
    }
  }
  out << "};\n"
      << "// clang-format on\n\n"
      << "const std::size_t kWidthRunCount = sizeof kWidthRuns / sizeof kWidthRuns[0];\n\n"
      << "static_assert(kWidthBlockBits == " << kBlockBits
      << ", \"the blocks of the header are those of the table\");\n\n"
      << "// clang-format off\n";
  writeBytes(out, "kWidthBlockOf", stages.blockOf);
  out << "\n";
  writeBytes(out, "kWidthBlocks", stages.blocks);
  out << "// clang-format on\n\n"
      << "const std::size_t kWidthBlockCount = sizeof kWidthBlocks / kWidthBlockBytes;\n";
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "usage: make_width_table OUTPUT-FILE\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  writeTable(out, widthRuns(), twoStages());
  out.close();
  if (!out) {
    std::cerr << "make_width_table: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
