/*
 * Chooses the screen control anew at each call, by asking whether the descriptor leads to a
 * terminal.
 */
#include "terminal_console.h"

#include <istream>
#include <ostream>

#include "terminal.h"

terminal_console::terminal_console(std::istream& in, std::ostream& out, int inFd, int outFd)
    : in_(in), out_(out), inFd_(inFd), outFd_(outFd) {}

void terminal_console::clear() {
  if (isTerminal(outFd_)) {
    clearTerminal(out_, outFd_);
    return;
  }
  // A page break: the plain-text form of a new screen.
  out_ << '\f' << std::flush;
}

void terminal_console::pause() {
  out_ << "Press any key to continue . . . ";
  if (isTerminal(inFd_)) {
    // The prompt has no line end, so without this flush it could stay buffered during the wait.
    out_.flush();
    waitForKey(inFd_);
  }
  out_ << std::endl;
}
