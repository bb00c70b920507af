#include "terminal/platform_console.h"

#include "terminal/windows/windows_console.h"

// The C runtime's standard input and output, descriptors 0 and 1.
std::unique_ptr<stream_console> openPlatformConsole() {
  return std::make_unique<windows_console>(0, 1);
}
