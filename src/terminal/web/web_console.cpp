#include "terminal/web/web_console.h"

#include <emscripten.h>

#include <string>

#include "terminal/screen_controls.h"
#include "text/utf8.h"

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

// The widget drops a byte that is no UTF-8 and draws nothing in its place,
// where the game counts it one column, as a terminal shows it (a name cut at
// its byte limit in the middle of a character, say). So each such byte is
// drawn as U+FFFD, the replacement character, and the frame stays straight.
std::string drawable(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  while (!bytes.empty()) {
    if (static_cast<unsigned char>(bytes.front()) < 0x80) {
      shown += bytes.front();
      bytes.remove_prefix(1);
      continue;
    }
    const utf8_character next = decodeCharacter(bytes);
    if (next.length == 0) {
      shown += "\xef\xbf\xbd";
      bytes.remove_prefix(1);
      continue;
    }
    shown.append(bytes.substr(0, next.length));
    bytes.remove_prefix(next.length);
  }
  return shown;
}

}  // namespace

web_console::web_console() : stream_console(true) {}

web_console::~web_console() { close(); }

void web_console::clear() {
  output().control(kClearScreen);
  output().startScreen();
}

bool web_console::write(std::string_view bytes) {
  const std::string shown = drawable(bytes);
  pageWrite(shown.data(), static_cast<int>(shown.size()));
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
