#include "terminal/web/web_console.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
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
EM_JS(void, pageAsks, (int asked), { Module.arenaPage.asks(asked); });
EM_JS(void, pageStatusBegins,
      (const char* hero, int heroSize, const char* opponent, int opponentSize, const int* figures,
       int count),
      {
        Module.arenaPage.statusBegins(
            UTF8ToString(hero, heroSize), UTF8ToString(opponent, opponentSize),
            Array.from(HEAP32.subarray(figures / 4, figures / 4 + count)));
      });
EM_JS(void, pageStatusEnds, (), { Module.arenaPage.statusEnds(); });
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

// The page's buttons follow the question: the page knows whether a line or a
// key is awaited, and from this, which line.
void web_console::asks(question asked) { pageAsks(static_cast<int>(asked)); }

// The page says the status in words and not its frame: what was written
// before the frame goes out first, and the frame before its end is told,
// so that the page knows which of the game's lines are the frame. The
// bytes written are the same; they only go out in more parts. A name is
// said as the frame shows it (printable).
void web_console::statusBegins(const status_figures& shown) {
  flush();
  const std::string hero = printable(shown.hero.name);
  const std::string opponent = printable(shown.opponent.name);
  const auto numbers = [](const fighter_figures& fighter) {
    return std::array{fighter.level, fighter.hp, fighter.hpMax, fighter.mp, fighter.mpMax,
                      fighter.ap,    fighter.dp, fighter.speed, fighter.exp};
  };
  const auto first = numbers(shown.hero);
  const auto second = numbers(shown.opponent);
  std::array<int, (2 * first.size()) + 2> figures{};
  auto next = std::copy(first.begin(), first.end(), figures.begin());
  next = std::copy(second.begin(), second.end(), next);
  *next++ = shown.heal;
  *next = shown.magicWater;
  pageStatusBegins(hero.data(), static_cast<int>(hero.size()), opponent.data(),
                   static_cast<int>(opponent.size()), figures.data(),
                   static_cast<int>(figures.size()));
}

void web_console::statusEnds() {
  flush();
  pageStatusEnds();
}
