#ifndef ARENA_GAME_CONSOLE_H_
#define ARENA_GAME_CONSOLE_H_

#include "game/room.h"

#include <iosfwd>
#include <string_view>

#include "game/status_figures.h"

// The rules room: everything the game is, with nothing of any platform. The
// rules talk to the player through a console and draw their chances from a
// random_source (see services.h); the terminal room (src/terminal) supplies
// the real consoles, and tests supply recording ones.

// The questions that the game asks, for a console that offers their answers.
enum class question { name, job, command, quitting };

// The prompt of every pause, on every console.
inline constexpr std::string_view kPausePrompt = "Press any key to continue . . . ";

// Where the game talks to the player: the text streams, the two screen
// controls, and the width of text as the console shows it.
class console {
 public:
  virtual ~console() = default;

  virtual std::ostream& out() = 0;
  virtual std::istream& in() = 0;

  // What follows is a new screen: on a screen of the game's own, the next
  // output starts on its first line; in a transcript, after a break.
  virtual void clear() = 0;

  // Shows the continue prompt; returns after one key, or at once without a keyboard.
  virtual void pause() = 0;

  // How many columns text takes as this console shows it, so that the
  // status frame stays straight around a name.
  virtual int columnsOf(std::string_view text) const = 0;

  // What the game tells a console beside its text, for a console that
  // offers the answers or says the status in words (the page's buttons and
  // its screen reader's notices); a terminal and a transcript ignore it.
  // The next answer read is the one to this question.
  virtual void asks(question /*asked*/) {}
  // A status screen with these figures is drawn from here to statusEnds.
  virtual void statusBegins(const status_figures& /*shown*/) {}
  virtual void statusEnds() {}
};

#endif  // ARENA_GAME_CONSOLE_H_
