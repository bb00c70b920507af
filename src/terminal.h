#ifndef ARENA_TERMINAL_H_
#define ARENA_TERMINAL_H_

#include <iosfwd>

// The platform's terminal, behind the console: one implementation for POSIX
// terminals, one for the Windows console, chosen when the game is built.

// Whether fd leads to an interactive terminal (not a pipe, a file or a device).
bool isTerminal(int fd);

// Empties the terminal behind fd, which out writes to; the next output
// starts on its first line. Leaves out flushed.
void clearTerminal(std::ostream& out, int fd);

// Waits on the terminal behind fd for one key press, taken without Enter and
// without echo; a key that sends several bytes counts once. The terminal's
// mode is changed only for the wait and given back on every way out, signals
// that end or stop the game included. Returns at the end of input or a
// hang-up too.
void waitForKey(int fd);

#endif  // ARENA_TERMINAL_H_
