#include "terminal/web/web_console.h"

#include <emscripten.h>

#include "terminal/screen_controls.h"

namespace {

// The page's side of the console, in web/arena-page.js.
// NOLINTBEGIN: Emscripten's JavaScript bridges.
EM_JS(void, pageWrite, (const char* bytes, int size),
      { Module.arenaPage.write(HEAPU8.slice(bytes, bytes + size)); });
EM_ASYNC_JS(int, pageReadLine, (char* into, int size), {
  const line = await Module.arenaPage.readLine(size);
  HEAPU8.set(line, into);
  return line.length;
});
EM_ASYNC_JS(void, pageReadKey, (), { await Module.arenaPage.readKey(); });
EM_JS(void, pageGameEnded, (), { Module.arenaPage.gameEnded(); });
// NOLINTEND

}  // namespace

web_console::web_console() : stream_console(true) {}

web_console::~web_console() { close(); }

void web_console::clear() {
  output().control(kClearScreen);
  output().startScreen();
}

// The held output is already as a terminal is shown it (screen_buffer): a
// byte that is no UTF-8, which the widget would drop and draw nothing for,
// comes as the "?" that the game counted one column, so the frame stays
// straight.
bool web_console::write(std::string_view bytes) {
  pageWrite(bytes.data(), static_cast<int>(bytes.size()));
  return true;
}

std::size_t web_console::read(char* into, std::size_t size) {
  foundPlayer();
  return static_cast<std::size_t>(pageReadLine(into, static_cast<int>(size)));
}

bool web_console::waitsForKeys() const { return true; }

void web_console::waitForKey() {
  foundPlayer();
  if (readyToWait()) {
    pageReadKey();
  }
}

void web_console::release(bool /*delivered*/) { pageGameEnded(); }
