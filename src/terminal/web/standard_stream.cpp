#include "terminal/standard_stream.h"

// The page takes the program's UTF-8 as it is.
bool writeStandardStream(std::FILE* stream, std::string_view text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size()) {
    return false;
  }
  return std::fflush(stream) == 0 && std::ferror(stream) == 0;
}
