#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "c_random.h"
#include "command_line.h"
#include "io_failure.h"
#include "platform_console.h"
#include "stages.h"

namespace {

int failed(const io_failure& failure) {
  std::fprintf(stderr, "arena: %s\n", describe(failure).c_str());
  return EXIT_FAILURE;
}

// Writes the answer to --help or --version; a refused write is an error.
int answer(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    return failed(io_failure{"write", errno});
  }
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char* argv[]) {
  const command_line line = readCommandLine(argc, argv);
  switch (line.request) {
    case command_request::help: return answer(usageText());
    case command_request::version: return answer(versionText());
    case command_request::play: break;
  }
  for (const std::string& warning : line.warnings) {
    std::fprintf(stderr, "%s\n", warning.c_str());
  }
  // Standard input and output, descriptors 0 and 1.
  platform_console con(0, 1, std::getenv("TERM"));
  c_random chance;
  playGame(con, chance);
  if (const std::optional<io_failure> failure = con.close()) {
    return failed(*failure);
  }
  return EXIT_SUCCESS;
}
