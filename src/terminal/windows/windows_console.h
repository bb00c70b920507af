#ifndef ARENA_TERMINAL_WINDOWS_WINDOWS_CONSOLE_H_
#define ARENA_TERMINAL_WINDOWS_WINDOWS_CONSOLE_H_

#include "terminal/windows/room.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/io_failure.h"
#include "terminal/stream_console.h"
#include "terminal/windows/utf16_decoder.h"
#include "terminal/windows/utf16_encoder.h"

// The program's console on Windows, over two C runtime descriptors.
//
// For a player at the keyboard (input and output both the console), the game
// draws in a screen buffer of its own and gives the player's buffer back
// when it closes or the window's Ctrl-C, Ctrl-Break or close ends it; at a
// close of its own it writes its last screen there again, so that the ending
// stays in view. The game's buffer is as wide as the window and has rows
// far beyond it, so that the top of a screen taller than the window stays
// within reach of the console's scrollbar. A clear blanks the whole buffer
// through the console's own interface and brings the window to its first
// row; the window follows the cursor down as the screen is written. A pause
// waits for one key press (a character past U+FFFF, which the console gives
// as two, one for each half of its UTF-16 pair, is one), and a resize of
// the window while the game waits for a key, or before the player starts a
// line, fits the buffer to the window again and draws the screen again.
// Piped answers shown in a console window get a plain transcript, where a
// clear is an empty line and a pause waits for nothing. The player at the
// keyboard is the one that the game's own screen buffer is for.
// In a pipe or a file a clear is a form feed and the C runtime writes CR LF
// line ends.
//
// A console is written and read in UTF-16, whatever its code pages, and the
// game's UTF-8 is turned into it and back at this edge; nothing of the
// console is changed for it, so nothing needs giving back. Pipes and files
// get and give bytes, as on every platform.
//
// Output is held and written when the game is about to wait or to end. The
// first read or write that fails stops all input and output (see
// stream_console).
class windows_console : public stream_console {
 public:
  windows_console(int inFd, int outFd);
  ~windows_console() override;

  void clear() override;
  // Runs keep unless the window's Ctrl-C, Ctrl-Break or close has ended the
  // game; one that comes while keep runs waits for it, and then ends the
  // program. Once such an ending is taken, this never returns.
  void keepUnlessEnded(const std::function<void()>& keep) override;

 private:
  void blank();
  bool write(std::string_view bytes) override;
  void* shownScreen() const;
  // The game's own screen buffer is the active one.
  bool gameScreenActive() const;
  bool writeBytes(std::string_view bytes);
  bool writeUnits(void* screen, std::wstring_view units);
  void drawAgain();

  std::size_t read(char* into, std::size_t size) override;
  std::size_t readBytes(char* into, std::size_t size);
  bool readConsole();
  void waitForLine();

  bool waitsForKeys() const override;
  void waitForKey() override;

  void release(bool delivered) override;

  const int inFd_;
  const int outFd_;
  void* input_;               // The console input, when there is one.
  void* const playerScreen_;  // The player's screen buffer, when the output is a console.
  const bool player_;         // Input and output are both the console: a player at the keyboard.
  void* gameScreen_;          // The game's own screen buffer, while it is shown.
  utf16_encoder encoder_;     // The game's output, for a console.
  utf16_decoder decoder_;     // What the player types at a console.
  std::string typed_;         // Typed and decoded, not yet read by the game.
  bool typingEnded_ = false;  // A Ctrl-Z was typed: the end of input.
};

#endif  // ARENA_TERMINAL_WINDOWS_WINDOWS_CONSOLE_H_
