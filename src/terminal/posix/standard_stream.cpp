#include "terminal/standard_stream.h"

#include <unistd.h>  // for isatty

#include <algorithm>
#include <string>

#include "terminal/posix/players_charset.h"
#include "terminal/posix/size_limit_guard.h"
#include "text/text_width.h"
#include "text/utf8.h"

namespace {

// What a terminal of the player's character set is shown of the program's
// lines: the lines as they are in UTF-8, and otherwise each character
// outside ASCII as a "?" for each of its columns, as the game's screens are.
// What the lines quote from outside is cleaned by the name rule already.
std::string shownOn(std::FILE* stream, std::string_view lines) {
  if (isatty(fileno(stream)) != 1 || playersCharsetIsUtf8()) {
    return std::string(lines);
  }
  std::string shown;
  std::string_view rest = lines;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    shown += printableInAscii(rest.substr(0, end), characterColumns);
    if (end < rest.size()) {
      shown += '\n';
    }
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return shown;
}

}  // namespace

// Every answer and message goes out under the guard, a game's or not: a
// file past its size limit (ulimit -f) refuses the write, which is said as
// any refused write is, where SIGXFSZ would end the program without a word.
bool writeStandardStream(std::FILE* stream, std::string_view text) {
  const size_limit_guard sizeLimit;
  const std::string shown = shownOn(stream, text);
  if (!shown.empty() && std::fwrite(shown.data(), 1, shown.size(), stream) != shown.size()) {
    return false;
  }
  return std::fflush(stream) == 0 && std::ferror(stream) == 0;
}
