#ifndef ARENA_GAME_CONSOLE_H_
#define ARENA_GAME_CONSOLE_H_

#include <iosfwd>

// Where the game talks to the player: the text streams plus the two screen
// controls. The program uses a terminal; tests use a recording fake.
class console {
 public:
  virtual ~console() = default;

  virtual std::ostream& out() = 0;
  virtual std::istream& in() = 0;

  // Next output starts on the first line of an empty screen.
  virtual void clear() = 0;

  // Shows the continue prompt; returns after one key, or at once without a keyboard.
  virtual void pause() = 0;
};

#endif  // ARENA_GAME_CONSOLE_H_
