#include "terminal/platform_console.h"

#include "terminal/web/web_console.h"

// The page is both the keyboard and the screen, and shows UTF-8 always.
std::unique_ptr<stream_console> openPlatformConsole(bool /*utf8*/) {
  return std::make_unique<web_console>();
}
