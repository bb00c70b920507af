#include "terminal_console.h"

#include <unistd.h>  // for isatty

#include <istream>
#include <ostream>

#include "key_wait.h"

terminal_console::terminal_console(std::istream& in, std::ostream& out, int inFd, int outFd)
    : in_(in), out_(out), inFd_(inFd), outFd_(outFd) {}

void terminal_console::clear() {
  if (isatty(outFd_) != 0) {
    // Cursor home, erase the screen, erase the scroll-back.
    out_ << "\x1b[H\x1b[2J\x1b[3J";
  } else {
    // A page break: the plain-text form of a new screen.
    out_ << '\f';
  }
  out_.flush();
}

void terminal_console::pause() {
  out_ << "Press any key to continue . . . ";
  if (isatty(inFd_) != 0) {
    out_.flush();
    waitForKey(inFd_);
  }
  out_ << std::endl;
}
