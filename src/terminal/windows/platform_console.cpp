#include "terminal/platform_console.h"

#include "terminal/windows/windows_console.h"

// The C runtime's standard input and output, descriptors 0 and 1. The
// console is written in UTF-16, whatever the code page.
std::unique_ptr<stream_console> openPlatformConsole(bool /*utf8*/) {
  return std::make_unique<windows_console>(0, 1);
}
