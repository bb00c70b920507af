#ifndef ARENA_TERMINAL_POSIX_SIGNAL_WATCH_H_
#define ARENA_TERMINAL_POSIX_SIGNAL_WATCH_H_

#include <csignal>
#include <memory>
#include <vector>

// For the length of a game played at a terminal, catches every signal that
// would end or stop the game (Ctrl-Z, and the stops of a background job that
// reads or writes the terminal, included), so that the terminal is first
// given back as it was found: the player's mode, and the player's own screen
// if the game shows the alternate screen. A game that ends by a signal still
// ends by that signal; a game that stops by one stops by that one, and takes
// back what it still wants when it goes on.
//
// The terminal's mode is the player's, changed only while the game wants it:
// non-canonical mode without echo while a pause waits for a key, and NOFLSH
// while the alternate screen is shown, so that a second Ctrl-C cannot flush
// away the sequence that leaves it. The handlers call only async-signal-safe
// functions and never wait; the game's own waits learn of them through
// wakeFd. Every change to what the game holds is made with the watched
// signals blocked, so no handler ever sees it half made. Only signals at
// their default action are taken over: one ignored, or handled by someone
// else (a sanitizer, a profiler), stays so.
class signal_watch {
 public:
  // Watches for the game at terminal; nullptr while another watch lives.
  static std::unique_ptr<signal_watch> start(int terminal);
  ~signal_watch();

  signal_watch(const signal_watch&) = delete;
  signal_watch& operator=(const signal_watch&) = delete;

  // Readable once a signal has asked for the screen to be drawn again; -1
  // when the game has to do without (its waits then wake by EINTR alone).
  int wakeFd() const;
  // How many times the game has been stopped and continued so far.
  static int stops();

  // Non-canonical mode for a pause: one byte at a time, no echo, signals
  // kept. False when the terminal cannot be put in it.
  bool startNonCanonical();
  // Back to the mode the game keeps between pauses.
  void endNonCanonical();
  // Takes the game's mode back after a stop, if it still wants one.
  void retakeMode();

  // The game wants the alternate screen, and enters it before it writes.
  void wantAlternateScreen();
  // Whether the game wants the alternate screen but is not in it: at the
  // start, and after a stop gave the player's screen back.
  bool alternateScreenLost() const;
  // Whether the game has just entered the alternate screen, or left it.
  void markAlternateScreen(bool shown);
  static bool inAlternateScreen();

  // Until the game's process group owns the terminal, stops the game with
  // stop (SIGTTIN before a read, SIGTTOU before a write), as the terminal
  // stops a background job. False when the game is still in the background
  // because no stop came (the signal ignored, or no shell to continue it).
  static bool awaitForeground(int stop);

  // Takes the game's mode back as retakeMode does, and tells whether a
  // continue or a resize asks for the screen to be drawn again.
  bool takeEvents();

  // For tests: the moments where a signal does the most harm, and a hook
  // that runs there. keysReleased runs with the signals still blocked,
  // keyAwaited between the wait for a key and its read.
  enum class race_point { keysReleased, keyAwaited };
  static void setRaceHook(void (*hook)(race_point));
  static void reach(race_point point);

 private:
  explicit signal_watch(int terminal);
  bool applyMode() const;
  void catchSignals();

  std::vector<int> caught_;  // The signals taken over.
  sigset_t mask_{};          // Every watched one, blocked while the game changes state.
  bool nonCanonicalWanted_ = false;
  bool screenWanted_ = false;
  int wakeRead_ = -1;
  std::unique_ptr<char[]> altStack_;  // Where the handlers run, even when the stack is spent.
  stack_t previousAltStack_{};
};

#endif  // ARENA_TERMINAL_POSIX_SIGNAL_WATCH_H_
