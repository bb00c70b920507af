#include <unistd.h>  // for STDIN_FILENO, STDOUT_FILENO

#include <iostream>

#include "c_random.h"
#include "stages.h"
#include "terminal_console.h"

int main() {
  terminal_console con(std::cin, std::cout, STDIN_FILENO, STDOUT_FILENO);
  c_random chance;
  return playGame(con, chance);
}
