#ifndef ARENA_TERMINAL_POSIX_POSIX_CONSOLE_H_
#define ARENA_TERMINAL_POSIX_POSIX_CONSOLE_H_

#include "terminal/posix/room.h"

#include <sys/types.h>  // for ssize_t

#include <ctime>
#include <functional>
#include <memory>
#include <string_view>

#include "system/posix/system_calls.h"
#include "terminal/posix/player_screen.h"
#include "terminal/posix/signal_watch.h"
#include "terminal/posix/size_limit_guard.h"
#include "terminal/posix/terminal_io.h"
#include "terminal/posix/terminal_mode.h"
#include "terminal/stream_console.h"

// The program's console on a POSIX system, over two descriptors.
//
// A player is at the terminal while input and output are one terminal (the
// same device, or both the controlling terminal, as /dev/tty is) and the
// game's process group is its foreground group, unless that group was
// orphaned from the start (see below). The
// game asks at every wait, so "arena &" and then fg make a player. For a
// player, with a TERM other than "dumb", the game draws screens of its own:
// a clear homes the cursor and erases the screen. Where the terminal holds a
// whole turn (or does not tell its size), that is in the alternate screen,
// which the game enters with the cursor home; on a shorter or narrower
// terminal it is on the player's own screen, so that the terminal's
// scroll-back keeps the top of a screen taller than the terminal. The size
// is asked at every wait: a terminal that grows to hold a whole turn enters
// the alternate screen, one that shrinks leaves it, and either way the
// screen is drawn again whole. A terminal too small even for a question's
// screen is told so, once, on the game's standard error, before anything is
// drawn. A player's pause waits for one key, in key mode; after a resize, or
// a continue that finds the terminal taken from the game (its mode changed,
// or another group in the foreground), the screen is drawn again; a continue
// that follows no stop changes nothing. As a pause takes key mode, what was
// typed ahead (whole lines, and the line begun) is read into the game's own
// input, for the questions to come: the pause waits for a key pressed for
// it. Every change made
// to the terminal is a step on the watch's undo stack, given back at a stop,
// at the end, and by a signal that ends the game; at a close of its own the
// game writes its last screen on the player's screen again, so that the
// ending stays in view (drawn on the player's own screen, it is there already).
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
// nothing that is typed for the shell once it has. A game whose group is
// orphaned only while it plays (the shell that started it has died, and
// another has the terminal now) finds out at its next wait, or at once on
// Linux: it leaves its screen, gives the mode back, writes nothing more and
// fails, reading nothing of what is typed for that shell. A game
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
  // system's, or a test's double. errFd: where a player is told that the
  // terminal is too small (standard error), or -1 for nowhere. utf8: whether
  // the terminal's character set is UTF-8 (see screen_buffer).
  posix_console(int inFd, int outFd, const char* term, system_calls& calls = posixSystemCalls(),
                int errFd = -1, bool utf8 = true);
  ~posix_console() override;

  void clear() override;
  void keepUnlessEnded(const std::function<void()>& keep) override;

 private:
  // Who is at the terminal, and so what the game holds of it (see the
  // drawing at the top of posix_console.cpp).
  enum class state {
    // No player can come: another kind of input or output, not the game's
    // terminal, or an orphaned group.
    no_player,
    // Another group is in the foreground.
    background,
    // The foreground group of the one terminal: the mode, screen and keys are the game's.
    player,
    // The shell that started the game has gone: the terminal is left for good.
    shell_gone,
  };
  // Where a pause is with its key.
  enum class pause_keys {
    none,    // No pause waits for a key (or it gave up its key: no room for what was typed ahead).
    wanted,  // A pause waits; what was typed before it is still to be read.
    read_ahead,  // What was typed before it is read; the terminal is not in key mode.
    taken,       // The terminal is in key mode for it.
  };
  // What a read of the player's typing found.
  enum class key_read { got, nothing, ended };
  // What the one wait took, for the one waiting.
  struct wait_taken {
    bool givenBack = false;  // The terminal was given back on the way.
    bool continued = false;  // A continue came (after a stop of the game's own, or any).
  };

  bool readyToWait() override;
  bool write(std::string_view bytes) override;
  std::size_t read(char* into, std::size_t size) override;
  bool waitsForKeys() const override;
  void waitForKey() override;
  void holdEndings() override;
  void release(bool delivered) override;

  state ask();
  state settle();
  wait_taken move(bool hungUp, bool forRoom);
  void take();
  void giveBack();
  bool applyMode();
  bool terminalTaken();
  void endWatch();
  undo_stack* watchedUndo();

  bool shellHasGone();
  void failUnlessTheShellHasGone(const io_failure& failed);
  terminal_io::result readNow(void* into, std::size_t size);
  void waitForTyping();
  wait_taken waitFor(int fd, short events, const timespec* timeout);
  bool passToForeground(bool reading);
  bool kernelStopsTheGame();
  bool readTypedAhead();
  bool awaitKey(unsigned char& byte);
  bool readFollowing(unsigned char& byte);
  key_read nextKeyByte(unsigned char& byte);

  system_calls& calls_;
  const int inFd_;
  const int outFd_;
  // Before the watch, which then leaves SIGXFSZ alone: a write too large
  // for a file is a failed write, never the game's end.
  const size_limit_guard sizeLimit_;
  terminal_io io_;                       // The reads and writes, which never wait.
  terminal_mode mode_;                   // The game's mode and the player's.
  std::unique_ptr<signal_watch> watch_;  // While a player may come.
  // From the game's end through its keep, in every game that a keep
  // follows: the signals that would end it wait, so that a game whose end
  // was reached is kept before a signal ends it (see release).
  std::unique_ptr<signal_watch> keeping_;
  player_screen screen_;                // Where a player's screens are drawn.
  const bool orphanedAtStart_;          // The game's group was orphaned as it began.
  state state_;                         // Who is at the terminal, as the last wait or ask found.
  pause_keys keys_ = pause_keys::none;  // Where a pause is with its key.
  // Whether the terminal is as settle left it: a resize, a stop or a
  // continue onto a taken terminal that a delivery's wait for room takes
  // unsettles it (move), and settle takes it again.
  bool settled_ = true;
  bool hungUp_ = false;  // The last wait found the terminal hung up.
};

#endif  // ARENA_TERMINAL_POSIX_POSIX_CONSOLE_H_
