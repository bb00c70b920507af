#ifndef ARENA_TERMINAL_STREAM_CONSOLE_H_
#define ARENA_TERMINAL_STREAM_CONSOLE_H_

#include "terminal/room.h"

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string_view>

#include "game/console.h"
#include "terminal/input_buffer.h"
#include "terminal/io_failure.h"
#include "terminal/screen_buffer.h"

// The terminal room: the consoles that the program plays on (POSIX, Windows,
// the browser page), the held output and read input they share, key
// decoding, and on POSIX systems the signal watch that gives the terminal
// back. This class is every console's skeleton; the widths of text are the
// text room's, the same on every platform.
//
// What every console over a real system shares: the game's streams over a
// screen_buffer and an input_buffer, the pause and its prompt, the close,
// and the first failure of the system. A console supplies only how it
// writes and reads the bytes, how it waits for a key, and what it gives
// back at the close. Once anything has failed, nothing more is written, and
// every read finds the end of input, so the game ends at its next question.
class stream_console : public console {
 public:
  // A console's own destructor closes it, while it can still release.
  ~stream_console() override = default;
  stream_console(const stream_console&) = delete;
  stream_console& operator=(const stream_console&) = delete;

  std::ostream& out() override { return out_; }
  std::istream& in() override { return in_; }
  int columnsOf(std::string_view text) const override;

  // The prompt, then one key where the console waits for keys, then the
  // prompt's line end.
  void pause() final;

  // Writes what is left (a line end first when the input ended and the
  // output is a terminal) and gives the console back; once. Returns the
  // failure that stopped the game, if any.
  std::optional<io_failure> close();

  // The read or write that failed first, if one has.
  const std::optional<io_failure>& failure() const { return failure_; }

  // Whether a question or a pause of this game found a player at the
  // keyboard, as the console tells a player (see each console).
  bool playedByPlayer() const { return playedByPlayer_; }

  // Runs keep, the keep of a game that ended by itself, after the close;
  // a console whose game the player can end on a thread of the system's own
  // (Windows' Ctrl-C) runs it only if the player has not, and holds such an
  // ending off until keep is done. Every other console runs it as it is.
  virtual void keepUnlessEnded(const std::function<void()>& keep) { keep(); }

  // Tells the console, before its close, whether a keep will follow it:
  // a console that holds the ending signals off from its close through the
  // keep holds them only then. Unless told, it holds them.
  void expectKeep(bool expected) { keepExpected_ = expected; }

 protected:
  // terminal: whether the output is a terminal; utf8: whether that
  // terminal's character set is UTF-8 (see screen_buffer).
  explicit stream_console(bool terminal, bool utf8 = true);

  // Writes all of the bytes, or records the failure with fail and returns false.
  virtual bool write(std::string_view bytes) = 0;
  // Waits for the player and reads what is there: how much, 0 at the end.
  // Called only while nothing has failed.
  virtual std::size_t read(char* into, std::size_t size) = 0;
  // Whether a pause waits for a key: only for a player at the keyboard.
  virtual bool waitsForKeys() const = 0;
  // Waits for one key press. Called with the prompt still held: the console
  // delivers it (readyToWait) once it is ready for the key, so that a key
  // pressed as the prompt appears is never echoed.
  virtual void waitForKey() = 0;
  // The game's last answer has been read: a console that can hold off the
  // signals that would end the game holds them from here on, before the
  // last output goes out, so that one that comes now waits for the keep.
  virtual void holdEndings() {}
  // Gives back what the console holds; delivered tells whether all of the
  // game's output went out.
  virtual void release(bool delivered) = 0;
  bool closed() const { return closed_; }

  // Delivers the held output; false once anything has failed.
  bool flush();
  // Brings the terminal to what the player is to see before the game waits
  // for them: the held output, delivered; false once anything has failed.
  virtual bool readyToWait() { return flush(); }
  void fail(const io_failure& failure);
  screen_buffer& output() { return output_; }
  // Whether the output is a terminal (the held output's own record of it).
  bool terminal() const { return output_.terminal(); }
  bool inputEnded() const { return input_.ended(); }
  // Typing already there, kept for the questions to come (see input_buffer).
  std::size_t readAhead(const input_buffer::source& more) { return input_.readAhead(more); }
  // A question or a pause has found a player at the keyboard.
  void foundPlayer() { playedByPlayer_ = true; }
  // Whether a keep follows the close (expectKeep).
  bool keepExpected() const { return keepExpected_; }

 private:
  std::size_t readUnlessFailed(char* into, std::size_t size);

  bool closed_ = false;
  bool playedByPlayer_ = false;
  bool keepExpected_ = true;
  std::optional<io_failure> failure_;
  screen_buffer output_;
  std::ostream out_{&output_};
  input_buffer input_;
  std::istream in_{&input_};
};

#endif  // ARENA_TERMINAL_STREAM_CONSOLE_H_
