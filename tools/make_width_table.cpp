// Writes src/text/width_table.cpp: the columns of every code point as
// utf8proc gives them (utf8proc_charwidth), packed in runs. The game reads
// the table on every platform, so that Linux, Windows and the browser page
// pad names alike. Run it through the build's width_table target after a
// change of utf8proc's release, and commit what it writes.
//
// Usage: make_width_table OUTPUT-FILE

#include <utf8proc.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <vector>

namespace {

constexpr std::uint32_t kLastCode = 0x10ffff;
constexpr int kRunsPerLine = 6;

// Each run is its first code point shifted left by two, with its width (0,
// 1 or 2) in the low bits; a run lasts until the next one starts.
std::vector<std::uint32_t> widthRuns() {
  std::vector<std::uint32_t> runs;
  int previous = -1;
  for (std::uint32_t code = 0; code <= kLastCode; ++code) {
    const int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(code));
    if (width != previous) {
      runs.push_back(code << 2U | static_cast<std::uint32_t>(width));
      previous = width;
    }
  }
  return runs;
}

void writeTable(std::ostream& out, const std::vector<std::uint32_t>& runs) {
  out << "// Made by tools/make_width_table.cpp from utf8proc " << utf8proc_version()
      << " (Unicode " << utf8proc_unicode_version() << "): do not edit.\n"
      << "// The columns are utf8proc's (MIT, licenses/utf8proc.txt), which takes\n"
      << "// them from the Unicode Character Database (Unicode-DFS-2016,\n"
      << "// licenses/unicode.txt); here they are changed in form, into runs.\n"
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
      << "const std::size_t kWidthRunCount = sizeof kWidthRuns / sizeof kWidthRuns[0];\n";
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "usage: make_width_table OUTPUT-FILE\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  writeTable(out, widthRuns());
  out.close();
  if (!out) {
    std::cerr << "make_width_table: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
