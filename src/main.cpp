#include <cstdio>
#include <cstdlib>
#include <optional>

#include "c_random.h"
#include "io_failure.h"
#include "platform_console.h"
#include "stages.h"

int main() {
  // Standard input and output, descriptors 0 and 1.
  platform_console con(0, 1, std::getenv("TERM"));
  c_random chance;
  playGame(con, chance);
  if (const std::optional<io_failure> failure = con.close()) {
    std::fprintf(stderr, "arena: %s\n", describe(*failure).c_str());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
