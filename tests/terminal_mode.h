#ifndef ARENA_TESTS_TERMINAL_MODE_H_
#define ARENA_TESTS_TERMINAL_MODE_H_

#include <termios.h>

#include <cstring>

// Whether two terminal modes are the same in every field that a program
// can set: flags, control characters and speeds.
inline bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

#endif  // ARENA_TESTS_TERMINAL_MODE_H_
