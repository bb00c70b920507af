#include "terminal/standard_stream.h"

#include <io.h>       // for _get_osfhandle
#include <windows.h>  // for GetConsoleMode

#include <cerrno>

#include "terminal/windows/console_units.h"
#include "terminal/windows/utf16_encoder.h"

// The C runtime would hand the console the UTF-8 bytes, which the console
// reads in its own code page: a name of Greek or CJK letters would show as
// other letters. A console gets UTF-16 instead; a pipe or a file gets the
// bytes, as on every platform, with the C runtime's CR LF line ends.
bool writeStandardStream(std::FILE* stream, std::string_view text) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size()) {
      return false;
    }
    return std::fflush(stream) == 0 && std::ferror(stream) == 0;
  }
  // Whatever went through the C runtime before goes first.
  if (std::fflush(stream) != 0) {
    return false;
  }
  if (!writeConsoleUnits(handle, utf16_encoder::whole(text))) {
    errno = EIO;
    return false;
  }
  return true;
}
