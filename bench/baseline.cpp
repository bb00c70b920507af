// The yardstick for the whole program: writes the bytes of a recorded game to
// standard output through the same stream, flushing after every line end and
// every form feed, as the game does. Reads the whole recording first.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: arena_baseline RECORDED-OUTPUT\n";
    return 2;
  }
  std::ifstream recording(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(recording)),
                          std::istreambuf_iterator<char>());
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || bytes[i] == '\f') {
      std::cout.write(bytes.data() + start, static_cast<std::streamsize>(i + 1 - start));
      std::cout.flush();
      start = i + 1;
    }
  }
  std::cout.write(bytes.data() + start, static_cast<std::streamsize>(bytes.size() - start));
  std::cout.flush();
  return 0;
}
