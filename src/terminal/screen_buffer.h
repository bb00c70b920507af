#ifndef ARENA_TERMINAL_SCREEN_BUFFER_H_
#define ARENA_TERMINAL_SCREEN_BUFFER_H_

#include "terminal/room.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

// What the game has written and not yet delivered. The console delivers it
// when the game is about to wait or to end, so that each screen reaches the
// terminal in one write. It also keeps the screen now shown (everything
// since the last clear), so that the console can draw it again.
//
// For a terminal, the text is shown by the text room's one rule
// (printable, in text/utf8.h), as ls shows file names: each control
// character but the line end (C0, DEL, C1), each control that reorders a
// line, and each byte that is no valid UTF-8 becomes "?", so a name can
// never drive the terminal nor turn a line around. The game's own text has
// no such character but the line end; screen controls come through
// control(), untouched. For a pipe or a file every byte stays as it is.
// A terminal whose character set is not UTF-8 is shown printable ASCII
// alone: each character outside ASCII becomes a "?" for each column it takes
// (printableInAscii), as its bytes would be other characters there, and
// some of them 8-bit controls.
//
// After a delivery has failed, everything written is dropped: a game whose
// output is gone neither grows in memory nor tries to write again.
class screen_buffer : public std::streambuf {
 public:
  // Writes all of the bytes given, or returns false.
  using sink = std::function<bool(std::string_view)>;

  // Holding more than this is delivered at once, so memory stays bounded
  // whatever the game writes between two waits.
  static constexpr std::size_t kHoldLimit = std::size_t{64} * 1024;
  // What is held grows in small steps up to this size, a screen or two;
  // past it, room for a whole delivery is made at once, so that the held
  // text is not copied again and again into ever larger buffers, each of
  // them fresh memory for the system to hand over.
  static constexpr std::size_t kFirstRoom = 4096;
  // A screen is kept up to this size; a longer one is drawn again cut short.
  static constexpr std::size_t kScreenLimit = std::size_t{64} * 1024;

  // terminal: whether the output is a terminal, which needs the shown
  // screen kept and control characters made visible. utf8: whether that
  // terminal's character set is UTF-8.
  screen_buffer(sink deliver, bool terminal, bool utf8 = true);

  // The room to hold wanted bytes in, from a room of capacity: the same
  // room while they fit or until they outgrow kFirstRoom (a string grows by
  // itself), and then at least a whole delivery's.
  static std::size_t roomFor(std::size_t wanted, std::size_t capacity) {
    return wanted <= capacity || wanted <= kFirstRoom ? capacity
                                                      : std::max(wanted, kHoldLimit + kFirstRoom);
  }

  screen_buffer(const screen_buffer&) = delete;
  screen_buffer& operator=(const screen_buffer&) = delete;

  // Hands what is held to the sink; false once any delivery has failed.
  bool deliver();
  // Drops what is held: the console draws the screen again instead.
  void drop() { held_.clear(); }
  // What follows is a new screen: the shown screen starts again empty.
  void startScreen();
  // Whether the output is a terminal.
  bool terminal() const { return terminal_; }
  // Bytes that control the terminal and belong to no screen.
  void control(std::string_view bytes);
  // The screen shown since the last startScreen, for drawing it again.
  const std::string& screen() const { return screen_; }
  // The room that what is held is kept in (see kFirstRoom).
  std::size_t heldRoom() const { return held_.capacity(); }
  // Whether the last text given ended its line (true before any text).
  bool atLineStart() const { return atLineStart_; }
  bool failed() const { return failed_; }

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;

 private:
  // Holds text that the game wrote, as a terminal is to show it.
  void holdVisibly(std::string_view bytes);
  // Makes room for more bytes held (see kFirstRoom).
  void makeRoom(std::size_t more) { held_.reserve(roomFor(held_.size() + more, held_.capacity())); }
  void appendVisibly(std::string_view bytes);

  sink deliver_;
  bool terminal_;
  bool utf8_;
  std::string held_;    // Written, not yet delivered.
  std::string screen_;  // The screen now shown, up to kScreenLimit.
  bool atLineStart_ = true;
  bool failed_ = false;  // Has a delivery failed?
};

#endif  // ARENA_TERMINAL_SCREEN_BUFFER_H_
