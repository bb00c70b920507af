#ifndef ARENA_TERMINAL_WEB_WEB_CONSOLE_H_
#define ARENA_TERMINAL_WEB_WEB_CONSOLE_H_

#include "terminal/web/room.h"

#include <cstddef>
#include <string_view>

#include "terminal/stream_console.h"

// The program's console in a browser page, over a terminal widget (xterm.js)
// that the page drives (web/arena-page.js). The page does what a terminal's
// line discipline would: it echoes an answer as it is typed, takes
// Backspace (a whole character) and Enter, and hands the game one line at a
// time; a pause takes one key. The game tells it what it asks and the
// figures of each status screen, which the page turns into buttons and words. A clear homes the
// cursor and erases the widget's screen. Whoever answers in the page is a player. Every wait is an
// await of the page's promise (Asyncify), so the game's loop stays as it is.
class web_console : public stream_console {
 public:
  web_console();
  ~web_console() override;

  void clear() override;
  void asks(question asked) override;
  void statusBegins(const status_figures& shown) override;
  void statusEnds() override;

 private:
  bool write(std::string_view bytes) override;
  std::size_t read(char* into, std::size_t size) override;
  bool waitsForKeys() const override;
  void waitForKey() override;
  void release(bool delivered) override;
};

#endif  // ARENA_TERMINAL_WEB_WEB_CONSOLE_H_
