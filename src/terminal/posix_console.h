#ifndef ARENA_TERMINAL_POSIX_CONSOLE_H_
#define ARENA_TERMINAL_POSIX_CONSOLE_H_

#include <memory>
#include <optional>
#include <string_view>

#include "io_failure.h"
#include "signal_watch.h"
#include "stream_console.h"

// The program's console on a POSIX system, over two descriptors.
//
// On a terminal whose TERM names one (not "dumb"), the game draws in the
// alternate screen and gives the player's screen back when it closes or a
// signal ends or stops it; a clear homes the cursor and erases the screen.
// On a terminal without such a TERM no escape byte is written: a clear is an
// empty line. In a pipe or a file a clear is a form feed.
//
// Output is held and written when the game is about to wait or to end, one
// write per screen. Pauses wait for one key only when the input is a
// terminal. After a continue or a resize, the wait under way draws the
// screen again first.
//
// The first read or write that fails stops all input and output (see
// stream_console), and close tells the failure.
class posix_console : public stream_console {
 public:
  // term: the value of TERM, or nullptr when it is not set.
  posix_console(int inFd, int outFd, const char* term);
  ~posix_console() override;

  posix_console(const posix_console&) = delete;
  posix_console& operator=(const posix_console&) = delete;

  void clear() override;
  void pause() override;

  // Writes what is left (a line end first when the input ended on a
  // terminal) and gives the terminal back. Returns the failure that stopped
  // the game, if any.
  std::optional<io_failure> close();

 private:
  bool write(std::string_view bytes) override;
  std::size_t read(char* into, std::size_t size) override;
  bool waitForInput();
  bool takeEvents();
  void drawAgain();
  void waitForKey();
  bool readByte(unsigned char& byte);
  bool readFollowing(unsigned char& byte);
  void drainEscape();
  void drainCharacter(unsigned char lead);
  std::string_view clearBytes() const;

  const int inFd_;
  const int outFd_;
  const bool keyboard_;                  // Input is a terminal: pauses wait for a key.
  const bool screen_;                    // Output is a terminal.
  const bool fullScreen_;                // The game draws in the alternate screen.
  std::unique_ptr<signal_watch> watch_;  // On a terminal.
  bool closed_ = false;
};

#endif  // ARENA_TERMINAL_POSIX_CONSOLE_H_
