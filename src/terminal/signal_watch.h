#ifndef ARENA_TERMINAL_SIGNAL_WATCH_H_
#define ARENA_TERMINAL_SIGNAL_WATCH_H_

#include <csignal>
#include <vector>

// For the length of a game played at a terminal, catches every signal that
// would end or stop the game (Ctrl-Z, and the stops of a background job that
// reads or writes the terminal, included), so that the terminal is first
// given back as it was found: its mode, if a pause holds it, and the player's
// own screen, if the game shows its own. A game that ends by a signal still
// ends by that signal; a game that stops by one stops by that one, and takes
// back what it holds when it goes on.
//
// The handlers call only async-signal-safe functions and otherwise just note
// what happened; the game's own waits see it through wakeFd. Every change to
// what the game holds is made with those signals blocked, so no handler ever
// sees it half made. A signal that the game was started to ignore stays
// ignored. There is one watch at a time.
class signal_watch {
 public:
  // keyFd: the terminal whose mode a pause takes, or -1 when there is none.
  // screenFd: where the game's own screen is left, when it holds one.
  // onKeysReleased, when given, runs right after a pause gave the mode back,
  // with the signals still blocked: a test raises a stop there.
  signal_watch(int keyFd, int screenFd, void (*onKeysReleased)() = nullptr);
  ~signal_watch();

  signal_watch(const signal_watch&) = delete;
  signal_watch& operator=(const signal_watch&) = delete;

  // Readable once a signal has asked for the screen to be drawn again.
  static int wakeFd();

  // Key mode for a pause: one byte at a time, no echo, signals kept. False
  // when the terminal cannot be put in it (nothing is then held).
  bool holdKeys();
  // Gives the mode back as holdKeys found it.
  void releaseKeys();
  // Whether the game has entered its own screen (the alternate screen).
  void holdScreen(bool held);
  bool inAlternateScreen() const;
  // The game wants its own screen, and enters it before it writes anything.
  void wantScreen();
  // Whether a stop has left the game's own screen, which it still wants:
  // the game enters it again before it writes anything more.
  static bool screenLost();

  // Takes key mode back after a stop, if a pause still wants it.
  void retakeKeys();
  // How many times the game has been stopped and continued so far.
  static int stops();

  // Until the game's process group owns the terminal, stops the game with
  // stop (SIGTTIN before a read, SIGTTOU before a write), as the terminal
  // stops a background job. False when the game is still in the background
  // because no stop came.
  bool awaitForeground(int stop);

  // Takes key mode back as retakeKeys does, and tells whether a continue or
  // a resize asks for the screen to be drawn again.
  bool takeEvents();

 private:
  std::vector<int> watched_;  // The signals caught.
  sigset_t mask_{};           // The same, blocked while the game changes what it holds.
};

#endif  // ARENA_TERMINAL_SIGNAL_WATCH_H_
