#ifndef ARENA_TERMINAL_POSIX_POSIX_CONSOLE_H_
#define ARENA_TERMINAL_POSIX_POSIX_CONSOLE_H_

#include <sys/types.h>  // for ssize_t

#include <ctime>
#include <memory>
#include <string_view>

#include "terminal/posix/signal_watch.h"
#include "terminal/posix/system_calls.h"
#include "terminal/stream_console.h"

// The program's console on a POSIX system, over two descriptors.
//
// A player is at the terminal while input and output are one terminal (the
// same device, or both the controlling terminal, as /dev/tty is) and the
// game's process group is its foreground group, unless that group was
// orphaned from the start (see below). The
// game asks at every wait, so "arena &" and then fg make a player. For a
// player, with a TERM other than "dumb", the game draws in the alternate
// screen, which it enters with the cursor home; a clear there homes the
// cursor and erases it. A player's pause waits for one key, in key mode;
// after a resize, or a continue that finds the terminal taken from the game
// (its mode changed, or another group in the foreground), the screen is
// drawn again; a continue that follows no stop changes nothing. Every change made
// to the terminal is a step on the watch's undo stack, given back at a stop,
// at the end, and by a signal that ends the game; at a close of its own the
// game writes its last screen on the player's screen again, so that the
// ending stays in view.
//
// Anyone else gets a plain transcript, written once: no mode, no screen, no
// redraw, and pauses that wait for nothing. On a terminal no escape byte is
// written and a clear is an empty line; in a pipe or a file a clear is a
// form feed. A game in the background of its terminal writes as a
// background cat does, and before each read or write an empty one lets the
// kernel stop it as it stops any job, until fg. Where no stop can come (an
// orphaned process group, or SIGTTIN ignored or blocked), the kernel
// refuses the read, and the game ends at once with that read error. Once
// its group is orphaned, the game is no player even while it is still in
// the foreground, as the shell may take the terminal back without a stop at
// any moment; its reads wait in the one wait all the same, so that it reads
// nothing that is typed for the shell once it has. A game
// started with SIGTTIN and SIGTTOU ignored (as some terminal multiplexers
// start their panes' programs) is a player all the same while it is in the
// foreground.
//
// Output is held and written when the game is about to wait or to end, one
// write per screen. Every wait, for a line, a key or room to write, is the
// watch's one wait, where signals are taken. The game reads and writes
// through a description of the terminal of its own, non-blocking, opened
// anew by the terminal's name, so that the shell's is never left so; where
// it cannot be opened, the terminal's descriptors are made non-blocking for
// the moment of each read and write only. The first
// read or write that fails stops all input and output, and close tells the
// failure (see stream_console).
class posix_console : public stream_console {
 public:
  // term: the value of TERM, or nullptr when it is not set. calls: the
  // system's, or a test's double.
  posix_console(int inFd, int outFd, const char* term, system_calls& calls = posixSystemCalls());
  ~posix_console() override;

  void clear() override;

 private:
  // Who is at the terminal now.
  enum class presence {
    player,      // The foreground group of the one terminal of input and output.
    background,  // Another group is in the foreground.
    none,        // No player can come: another kind of input or output, or not the game's terminal.
  };
  // What a read of the player's typing found.
  enum class key_read { got, nothing, ended };
  struct io_result {
    ssize_t done;  // The call's result.
    int error;     // errno, when done is below 0.
  };

  bool readyToWait() override;
  bool write(std::string_view bytes) override;
  std::size_t read(char* into, std::size_t size) override;
  bool waitsForKeys() const override;
  void waitForKey() override;
  void release(bool delivered) override;

  presence ask();
  presence settle();
  void take();
  void giveBack();
  bool applyMode();
  bool terminalTaken();
  void endWatch();
  void enterScreen();
  void drawAgain();
  bool screenShown() const;
  std::string_view clearBytes() const;

  bool waitFor(int fd, short events, const timespec* timeout);
  bool passToForeground(bool reading);
  bool kernelStopsTheGame();
  io_result readNow(void* into, std::size_t size);
  io_result writeNow(std::string_view bytes);
  bool startNonBlocking(int fd);
  bool readsLines();
  bool awaitKey(unsigned char& byte);
  bool readFollowing(unsigned char& byte);
  key_read nextKeyByte(unsigned char& byte);

  system_calls& calls_;
  const int inFd_;
  const int outFd_;
  const bool terminal_;                  // Output is a terminal.
  std::unique_ptr<signal_watch> watch_;  // While a player may come.
  int ownFd_ = -1;                       // The game's own non-blocking description, while watched.
  termios setMode_{};                    // The mode that the game set last.
  const bool fullScreen_;                // A player's game draws in the alternate screen.
  presence who_;                         // Who was at the terminal at the last wait.
  bool keysWanted_ = false;              // A pause waits for a key.
  bool keysTaken_ = false;               // The terminal is in key mode for it.
  bool redrawWanted_ = false;            // A resize or a continue asks for the screen again.
  bool delivered_ = false;               // Some output has gone out.
  bool interrupted_ = false;             // A stop cut a delivery short: draw again.
  bool hungUp_ = false;                  // The last wait found the terminal hung up.
  bool continued_ = false;               // The last wait took a continue.
};

#endif  // ARENA_TERMINAL_POSIX_POSIX_CONSOLE_H_
