#include <iostream>

#include "c_random.h"
#include "stages.h"
#include "terminal_console.h"

int main() {
  // The standard streams, over descriptors 0 and 1.
  terminal_console con(std::cin, std::cout);
  c_random chance;
  return playGame(con, chance);
}
