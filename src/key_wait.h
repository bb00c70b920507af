#ifndef ARENA_KEY_WAIT_H_
#define ARENA_KEY_WAIT_H_

// Waits on the terminal behind fd for one key press, taken without Enter and
// without echo; a key that sends several bytes counts once. The terminal's
// mode is changed only for the wait and given back on every way out, signals
// that end or stop the game included. Returns at once when fd is no terminal,
// and at the end of input or a hang-up.
void waitForKey(int fd);

#endif  // ARENA_KEY_WAIT_H_
