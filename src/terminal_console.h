#ifndef ARENA_TERMINAL_CONSOLE_H_
#define ARENA_TERMINAL_CONSOLE_H_

#include <iosfwd>

#include "console.h"

// The program's console: the standard streams, with the screen controls that
// fit where they lead. On a terminal, clear sends the erase sequence and pause
// waits for one key; in a pipe or a file, clear writes a form feed and pause
// reads nothing.
class terminal_console : public console {
 public:
  // inFd and outFd are the descriptors behind in and out: by default those of
  // standard input and standard output.
  terminal_console(std::istream& in, std::ostream& out, int inFd = 0, int outFd = 1);

  std::ostream& out() override { return out_; }
  std::istream& in() override { return in_; }
  void clear() override;
  void pause() override;

 private:
  std::istream& in_;
  std::ostream& out_;
  int inFd_;
  int outFd_;
};

#endif  // ARENA_TERMINAL_CONSOLE_H_
