// The signal watch's other half: the modes and the screen that the game
// takes from the terminal and gives back, always with the watched signals
// blocked (signal_watch.cpp holds the handlers that give them back).
#include <termios.h>  // for tcgetattr, tcsetattr

#include <cerrno>

#include "terminal/posix/signal_state.h"
#include "terminal/posix/signal_watch.h"

termios gameMode(const termios& player, bool screen, bool nonCanonical) {
  termios mode = player;
  if (screen) {
    mode.c_lflag |= NOFLSH;  // Ctrl-C must not flush away the leave sequence.
  }
  if (nonCanonical) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // One byte at a time, unseen.
    // A read returns at once, with what is there: the game waits in poll
    // alone, where a stop's continue or a resize can wake it.
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
  }
  return mode;
}

int getMode(int fd, termios& mode) {
  int done = 0;
  while ((done = tcgetattr(fd, &mode)) != 0 && errno == EINTR) {
  }
  return done;
}

int setMode(int fd, const termios& mode) {
  int done = 0;
  while ((done = tcsetattr(fd, TCSANOW, &mode)) != 0 && errno == EINTR) {
  }
  return done;
}

// Puts the terminal in the mode the game wants now, with the signals
// blocked; false when the terminal refuses it.
bool signal_watch::applyMode() const {
  if (!screenWanted_ && !nonCanonicalWanted_) {
    if (handlerState.modeChanged != 0 &&
        setMode(handlerState.terminal, handlerState.playerMode) == 0) {
      handlerState.modeChanged = 0;
    }
    return handlerState.modeChanged == 0;
  }
  // The mode the player has is the one to give back, whatever it was set to
  // while the game was stopped.
  if (handlerState.modeChanged == 0 &&
      getMode(handlerState.terminal, handlerState.playerMode) != 0) {
    return false;
  }
  const termios mode = gameMode(handlerState.playerMode, screenWanted_, nonCanonicalWanted_);
  if (setMode(handlerState.terminal, mode) != 0) {
    return false;
  }
  handlerState.modeChanged = 1;
  return true;
}

bool signal_watch::startNonCanonical() {
  const blocked_signals block(mask_);
  nonCanonicalWanted_ = true;
  handlerState.nonCanonicalWanted = 1;
  if (!applyMode()) {
    nonCanonicalWanted_ = false;
    handlerState.nonCanonicalWanted = 0;
    applyMode();
    return false;
  }
  return true;
}

void signal_watch::endNonCanonical() {
  const blocked_signals block(mask_);
  nonCanonicalWanted_ = false;
  handlerState.nonCanonicalWanted = 0;
  applyMode();
  reach(race_point::keysReleased);
}

void signal_watch::retakeMode() {
  const blocked_signals block(mask_);
  if (handlerState.modeChanged == 0) {
    applyMode();
  }
}

void signal_watch::wantAlternateScreen() {
  const blocked_signals block(mask_);
  screenWanted_ = true;
  handlerState.screenWanted = 1;
}

bool signal_watch::alternateScreenLost() const {
  return screenWanted_ && handlerState.screenShown == 0;
}

void signal_watch::markAlternateScreen(bool shown) {
  const blocked_signals block(mask_);
  handlerState.screenShown = shown ? 1 : 0;
  if (!shown) {
    screenWanted_ = false;
    handlerState.screenWanted = 0;
  }
  applyMode();
}

bool signal_watch::inAlternateScreen() { return handlerState.screenShown != 0; }
