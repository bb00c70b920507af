#include "terminal/platform_console.h"

#include "terminal/web/web_console.h"

// The page is both the keyboard and the screen.
std::unique_ptr<stream_console> openPlatformConsole() { return std::make_unique<web_console>(); }
