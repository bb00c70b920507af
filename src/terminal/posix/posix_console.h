#ifndef ARENA_TERMINAL_POSIX_POSIX_CONSOLE_H_
#define ARENA_TERMINAL_POSIX_POSIX_CONSOLE_H_

#include <memory>
#include <optional>
#include <string_view>

#include "terminal/io_failure.h"
#include "terminal/posix/signal_watch.h"
#include "terminal/stream_console.h"

// The program's console on a POSIX system, over two descriptors.
//
// A player is there when both descriptors are the terminal. Then, with a
// TERM other than "dumb", the game draws in the alternate screen, which it
// enters at its first write with the cursor home; it gives the player's
// screen back when it closes or a signal ends or stops it, and at a close of
// its own it writes its last screen there again, so that the ending stays in
// view. A clear in the alternate screen homes the cursor and erases it. A
// player's pause waits for one key; after a continue or a resize, the wait
// under way draws the screen again first. A game in the background touches
// the terminal only once it is in the foreground again: it stops, as the
// terminal stops any job that reads or writes it, until fg.
//
// Otherwise the game writes a plain transcript. On a terminal (a "dumb" one,
// or one that is shown piped answers) no escape byte is written and a clear
// is an empty line; in a pipe or a file a clear is a form feed. Pauses wait
// for nothing, and no signal makes the game write anything.
//
// Output is held and written when the game is about to wait or to end, one
// write per screen.
//
// The first read or write that fails stops all input and output, and close
// tells the failure (see stream_console).
class posix_console : public stream_console {
 public:
  // term: the value of TERM, or nullptr when it is not set.
  posix_console(int inFd, int outFd, const char* term);
  ~posix_console() override;

  void clear() override;
  bool playedByPlayer() const override { return player_; }

 private:
  std::string_view clearBytes() const;
  bool write(std::string_view bytes) override;
  void drawAgain();

  std::size_t read(char* into, std::size_t size) override;
  bool waitForInput();
  bool takeEvents();

  bool waitsForKeys() const override;
  void waitForKey() override;
  bool awaitKey(unsigned char& byte);
  bool readByte(unsigned char& byte);
  bool readFollowing(unsigned char& byte);
  bool hungUp() const;

  void release(bool delivered) override;

  const int inFd_;
  const int outFd_;
  const bool screen_;                    // Output is a terminal.
  const bool player_;                    // Input is that terminal too: pauses wait for a key.
  const bool fullScreen_;                // The game draws in the alternate screen.
  std::unique_ptr<signal_watch> watch_;  // For a player.
};

#endif  // ARENA_TERMINAL_POSIX_POSIX_CONSOLE_H_
