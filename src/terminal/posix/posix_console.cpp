#include "terminal/posix/posix_console.h"

#include <fcntl.h>     // for O_NONBLOCK
#include <sys/stat.h>  // for S_ISCHR
#include <unistd.h>    // for getpgrp

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>

#include "terminal/key_decoder.h"
#include "terminal/screen_controls.h"

namespace {

using change = undo_stack::change;

bool namesATerminal(const char* term) {
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

// A call made again for as long as a signal interrupts it.
template <typename Call>
auto again(Call call) {
  decltype(call()) result{};
  while ((result = call()) < 0 && errno == EINTR) {
  }
  return result;
}

bool isTerminal(system_calls& calls, int fd) {
  termios mode{};
  return again([&] { return calls.tcgetattr(fd, &mode); }) == 0;
}

// The two descriptors are of the same terminal device, through whichever
// descriptions.
bool sameDevice(system_calls& calls, int one, int other) {
  struct stat first {};
  struct stat second {};
  return again([&] { return calls.fstat(one, &first); }) == 0 &&
         again([&] { return calls.fstat(other, &second); }) == 0 && S_ISCHR(first.st_mode) &&
         first.st_rdev == second.st_rdev;
}

// Input and output are one terminal: the same device, through whichever
// descriptions (the shell's own, or one opened anew by its name); or both
// the game's controlling terminal, one of them (or both) through /dev/tty,
// whose own device is another.
bool oneTerminal(system_calls& calls, int inFd, int outFd) {
  if (!isTerminal(calls, inFd) || !isTerminal(calls, outFd)) {
    return false;
  }
  const pid_t session = getsid(0);
  return sameDevice(calls, inFd, outFd) ||
         (calls.tcgetsid(inFd) == session && calls.tcgetsid(outFd) == session);
}

// The game's process group is orphaned: the shell that started it has left,
// and its parent is in another session. No stop can come to it, and any
// other job may take the terminal from it without one. (A session's leader,
// such as a game that a terminal starts itself, has its parent elsewhere
// too, but keeps its terminal.)
bool orphaned() {
  const pid_t session = getsid(0);
  return session != getpid() && getsid(getppid()) != session;
}

// A watch while a player may come: at one terminal.
std::unique_ptr<signal_watch> watchFor(system_calls& calls, int inFd, int outFd) {
  if (!oneTerminal(calls, inFd, outFd)) {
    return nullptr;
  }
  return signal_watch::start(calls);
}

// The game's screens: a whole turn (the status screen, the command prompt
// and the messages up to a pause) fits 80 columns and 32 rows; a question's
// screen, the status screen with its prompt, 71 columns and 13 rows.
constexpr unsigned kTurnColumns = 80;
constexpr unsigned kTurnRows = 32;
constexpr unsigned kQuestionColumns = 71;
constexpr unsigned kQuestionRows = 13;

// A size that the terminal tells (a serial line may tell none: 0 by 0).
bool known(const winsize& size) { return size.ws_row != 0 && size.ws_col != 0; }

// The alternate screen keeps no scroll-back: it is for a terminal where the
// tallest screen fits, or one that does not say.
bool holdsAWholeTurn(const winsize& size) {
  return !known(size) || (size.ws_col >= kTurnColumns && size.ws_row >= kTurnRows);
}

std::string counted(unsigned count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// The player's mode with what the game wants of it.
termios gameMode(const termios& player, bool screen, bool keys) {
  termios mode = player;
  if (screen) {
    mode.c_lflag |= NOFLSH;  // Ctrl-C must not flush away what the game has drawn.
  }
  if (keys) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // One byte at a time, unseen.
    // A read waits for a byte, as full-screen editors have it, so that a
    // shell that finds this mode left behind by a stop that no program can
    // catch (SIGSTOP) still reads its lines rather than the end of input.
    // The game's own reads never wait there: they are made non-blocking,
    // and the game waits in the one wait alone.
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
  }
  return mode;
}

}  // namespace

posix_console::posix_console(int inFd, int outFd, const char* term, system_calls& calls, int errFd,
                             bool utf8)
    : stream_console(isTerminal(calls, outFd), utf8),
      calls_(calls),
      inFd_(inFd),
      outFd_(outFd),
      terminal_(isTerminal(calls, outFd)),
      watch_(watchFor(calls, inFd, outFd)),
      // Only a standard error that the game was given: one closed at the
      // start is no place to write, whatever takes its number later.
      errFd_(errFd >= 0 && calls.getFlags(errFd) >= 0 ? errFd : -1),
      fullScreen_(watch_ != nullptr && namesATerminal(term)),
      orphanedAtStart_(orphaned()),
      who_(ask()) {
  // The game's own description of its terminal, made non-blocking once:
  // its reads and writes never wait outside the one wait, and the shell's
  // description keeps its flags whatever stops the game.
  if (watch_) {
    ownFd_ = calls_.openTerminal(outFd_);
  }
}

posix_console::~posix_console() {
  close();
  endWatch();
}

// The watch ends, and the game's own description with it.
void posix_console::endWatch() {
  watch_.reset();
  if (ownFd_ >= 0) {
    calls_.close(ownFd_);
    ownFd_ = -1;
  }
}

void posix_console::clear() {
  output().control(clearBytes());
  output().startScreen();
}

// Only a player's screen is ever erased, in the game's own screen or, on a
// terminal too short for that, on the player's (where what scrolled off
// stays in the scroll-back); a transcript's clear is an empty line, so that
// it stays readable.
std::string_view posix_console::clearBytes() const {
  if (!terminal_) {
    return "\f";  // A page break: the plain-text form of a new screen.
  }
  return screenShown() || normalScreen_ ? kClearScreen : "\n";
}

bool posix_console::screenShown() const {
  return watch_ != nullptr && watch_->undo().find(change::screen) != nullptr;
}

posix_console::presence posix_console::ask() {
  if (!watch_) {
    return presence::none;
  }
  const pid_t owner = again([this] { return calls_.tcgetpgrp(outFd_); });
  if (owner < 0) {
    return presence::none;  // Not the game's controlling terminal, or no more a terminal.
  }
  if (owner != getpgrp()) {
    return presence::background;
  }
  return orphaned() ? presence::none : presence::player;
}

// Asks who is at the terminal, takes for a player what the game wants of the
// terminal (or gives everything back to anyone else), and delivers what is
// held; all again when a stop cut the delivery short.
posix_console::presence posix_console::settle() {
  do {
    interrupted_ = false;
    if (shellHasGone()) {
      return who_;
    }
    who_ = ask();
    if (who_ != presence::player) {
      giveBack();
    }
    // With tostop the kernel stops a background game before it writes.
    if (who_ == presence::background && passToForeground(false)) {
      who_ = ask();
    }
    if (who_ == presence::player) {
      foundPlayer();
      take();
    }
    flush();
  } while (interrupted_ && !failure());
  return who_;
}

// The mode first, so that nothing drawn after it can be flushed away; then
// the screen that the terminal's size calls for, then the drawing that a
// signal asked for.
void posix_console::take() {
  keysTaken_ = applyMode() && keysWanted_;
  const winsize size = terminalSize();
  if (!sizeTold_) {
    tellTheSize(size);
  }
  const bool alternate = fullScreen_ && holdsAWholeTurn(size);
  if (alternate && !screenShown()) {
    enterScreen();
  } else if (!alternate && screenShown()) {
    leaveScreen();
  }
  normalScreen_ = fullScreen_ && (!screenShown() || leaveHeld_ > 0);
  if (redrawWanted_) {
    drawAgain();
  }
}

// The terminal's rows and columns; 0 by 0 when it does not tell them.
winsize posix_console::terminalSize() {
  winsize size{};
  if (again([&] { return calls_.windowSize(outFd_, &size); }) != 0) {
    return winsize{};
  }
  return size;
}

// The call made with the terminal's stop signal blocked, where a player may
// be at the terminal (with no watch, the game never looks, and takes the
// kernel's stops as any program does).
template <typename Call>
posix_console::io_result posix_console::withTerminalStopsHeld(int stop, Call call) {
  sigset_t held;
  sigset_t before;
  sigemptyset(&held);
  sigaddset(&held, stop);
  const bool holds = watch_ != nullptr && sigprocmask(SIG_BLOCK, &held, &before) == 0;
  const ssize_t done = call();
  const int error = done < 0 ? errno : 0;
  if (holds) {
    sigprocmask(SIG_SETMASK, &before, nullptr);
  }
  return {done, error};
}

// A terminal too small even for a question's screen is told so, in one
// plain line before the game draws anything there; the game goes on.
void posix_console::tellTheSize(const winsize& size) {
  sizeTold_ = true;
  if (errFd_ < 0 || !known(size) ||
      (size.ws_col >= kQuestionColumns && size.ws_row >= kQuestionRows)) {
    return;
  }
  const std::string told = "arena: this terminal has " + counted(size.ws_col, "column") + " and " +
                           counted(size.ws_row, "row") + "; the game needs " +
                           counted(kQuestionColumns, "column") + " and " +
                           counted(kQuestionRows, "row") + ", and " + std::to_string(kTurnColumns) +
                           " by " + std::to_string(kTurnRows) + " for a whole turn\n";
  // At once or not at all, as any write of the game's: the wait for room
  // is the one wait's alone. Where standard error is the game's terminal
  // too (the shell's description of it, as a rule), the line goes through
  // the game's own description, so that the shell's is never made
  // non-blocking for it.
  if (ownFd_ >= 0 && sameDevice(calls_, errFd_, outFd_)) {
    again([&] { return calls_.write(ownFd_, told.data(), told.size()); });
    return;
  }
  const bool nonBlocking = startNonBlocking(errFd_);
  withTerminalStopsHeld(SIGTTOU, [&] {
    return again([&] { return calls_.write(errFd_, told.data(), told.size()); });
  });
  if (nonBlocking) {
    watch_->undo().undoLatest();
  }
}

void posix_console::giveBack() {
  keysTaken_ = false;
  normalScreen_ = false;
  leaveHeld_ = 0;  // The give-back leaves the screen itself.
  if (watch_) {
    watch_->undo().rollBack();
  }
}

// Puts the terminal in the mode that the game wants now (NOFLSH while its
// screen is shown, key mode while a pause waits), the player's mode kept
// first; with neither wanted, the player's mode again. False when the
// terminal refuses.
bool posix_console::applyMode() {
  undo_stack& undo = watch_->undo();
  const undo_stack::step* held = undo.find(change::mode);
  if (!fullScreen_ && !keysWanted_) {
    if (held != nullptr && held == undo.latest()) {
      undo.undoLatest();
    }
    return true;
  }
  if (held == nullptr) {
    termios player{};
    if (again([&] { return calls_.tcgetattr(outFd_, &player); }) != 0 ||
        !undo.push({change::mode, outFd_, player, 0, player})) {
      return false;
    }
    held = undo.latest();
  }
  // A pause takes a key pressed for it, never one of the answers typed
  // ahead. Once lines are off, the terminal has everything typed so far
  // ready to read: the whole lines, and the line begun, which is kept as
  // the start of the next answer. All of it goes to the game's own input
  // before the pause waits; what finds no room there leaves the pause
  // without a key, back in line mode. Only as the pause begins: what is
  // typed while it is stopped is the rest of its key.
  const bool typedAhead = keysWanted_ && !aheadRead_ && (held->mode.c_lflag & ICANON) != 0;
  aheadRead_ = aheadRead_ || keysWanted_;
  const termios player = held->mode;
  const termios mode = gameMode(player, fullScreen_, keysWanted_);
  if (!setMode(mode)) {
    return false;
  }
  if (typedAhead && !readTypedAhead()) {
    keysWanted_ = false;
    return setMode(gameMode(player, fullScreen_, false));
  }
  return true;
}

// The game's mode set on the terminal, kept on the undo stack as the mode
// that the game set last; false when the terminal refuses. As with the
// game's reads and writes, a terminal taken from the game since it looked
// does not stop it here with its mode half-held: the kernel sets the mode,
// and the game's next look gives it back.
bool posix_console::setMode(const termios& mode) {
  const io_result set = withTerminalStopsHeld(
      SIGTTOU, [&] { return static_cast<ssize_t>(watch_->undo().setMode(mode) ? 0 : -1); });
  return set.done == 0;
}

// Whether the terminal was taken from the game while it could not see it
// (a stop that no program can catch): the game is no more in the
// foreground (bg), or the mode is no more the one that the game set (a
// shell put its own back). Where the game holds no mode of its own, and is
// still in the foreground, nothing of its own can have been taken.
bool posix_console::terminalTaken() {
  if (ask() != presence::player) {
    return true;
  }
  return watch_->undo().find(change::mode) != nullptr && !modeIsTheGames();
}

// Whether the game holds a mode and the terminal is still in it, as the game
// set it last.
bool posix_console::modeIsTheGames() {
  const undo_stack::step* held = watch_->undo().find(change::mode);
  termios now{};
  return held != nullptr && again([&] { return calls_.tcgetattr(outFd_, &now); }) == 0 &&
         undo_stack::sameMode(now, held->set);
}

// The alternate screen, entered with the cursor home, and the screen now
// shown in it: at the start that is what is held; after a stop, once a game
// started in the background is brought to the foreground, or once the
// terminal has grown to hold a whole turn, the screen is drawn again whole.
void posix_console::enterScreen() {
  if (!watch_->undo().push({change::screen, ownFd_ >= 0 ? ownFd_ : outFd_, {}, 0})) {
    return;
  }
  screen_buffer& shown = output();
  shown.drop();
  shown.control(kEnterScreen);
  if (delivered_) {
    shown.control(kClearScreen);
  }
  shown.control(shown.screen());
  redrawWanted_ = false;
}

// Back to the player's screen, for a terminal that has shrunk below a whole
// turn: the screen is drawn again there, whole.
// The leave is drawn as the enter is, in the held output, so that it waits
// for room like any drawing (the player's Ctrl-S holds); the screen stays
// on the undo stack until the leave has gone out.
void posix_console::leaveScreen() {
  const undo_stack& undo = watch_->undo();
  if (undo.latest() == nullptr || undo.latest() != undo.find(change::screen)) {
    return;
  }
  screen_buffer& shown = output();
  shown.drop();
  shown.control(kLeaveScreen);
  shown.control(kClearScreen);
  shown.control(shown.screen());
  leaveHeld_ = kLeaveScreen.size();
  redrawWanted_ = false;
}

// Once a held leave has gone out whole, the alternate screen is no more.
void posix_console::passTheLeave(std::size_t written) {
  if (leaveHeld_ == 0) {
    return;
  }
  leaveHeld_ -= std::min(written, leaveHeld_);
  undo_stack& undo = watch_->undo();
  if (leaveHeld_ == 0 && undo.latest() != nullptr && undo.latest() == undo.find(change::screen)) {
    undo.forgetLatest();
  }
}

void posix_console::drawAgain() {
  screen_buffer& shown = output();
  shown.drop();
  shown.control(clearBytes());
  shown.control(shown.screen());
  redrawWanted_ = false;
}

// Whether the shell that started the game has gone, orphaning its group
// since the start: then the game gives the terminal back for good, once,
// and fails, so that it reads and writes nothing more. The shell outside
// has taken the terminal without a stop, so the give-back is made from the
// background, where only with SIGTTOU blocked does the kernel let an
// orphaned group's tcsetattr and writes through; the player's mode comes
// back first, as that shell may read (and take the mode that it finds for
// its own) at once, unless that shell has put a mode of its own there
// already (then the give-back leaves it as it is).
bool posix_console::shellHasGone() {
  if (shellGone_ || !watch_ || orphanedAtStart_ || !orphaned()) {
    return shellGone_;
  }
  shellGone_ = true;
  sigset_t ttou;
  sigset_t before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &before);
  keysWanted_ = false;
  if (modeIsTheGames()) {
    const termios player = watch_->undo().find(change::mode)->mode;
    watch_->undo().setMode(player);
  }
  giveBack();
  sigprocmask(SIG_SETMASK, &before, nullptr);
  output().drop();
  endWatch();
  who_ = presence::none;
  fail(io_failure{"read", EIO, "the shell that started the game has gone"});
  return true;
}

// The one wait for fd, then what the signals that came there ask for: a
// stop gives the terminal back and stops the game; a continue or a resize
// asks for the screen again. False when the terminal was given back on the
// way, so that what the game wants of it is to be taken again.
bool posix_console::waitFor(int fd, short events, const timespec* timeout) {
  pollfd ready{fd, events, 0};
  const int found =
      watch_ ? watch_->wait(ready, timeout) : calls_.ppoll(&ready, 1, timeout, nullptr);
  if (found < 0 && errno != EINTR) {
    fail(io_failure{(events & POLLIN) != 0 ? "read" : "write", errno});
    return true;
  }
  hungUp_ = found > 0 && (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  if (!watch_ || shellHasGone()) {
    return true;
  }
  const signal_watch::asked came = signal_watch::take();
  redrawWanted_ = redrawWanted_ || came.resized;
  continued_ = came.stop || came.continued;
  if (came.stop) {
    giveBack();
    watch_->stop();
    redrawWanted_ = true;
  }
  // A continue that follows no stop of the game's own changes nothing (the
  // player's Ctrl-S holds through it), unless the terminal shows that it
  // was taken meanwhile.
  if (came.stop || (came.continued && terminalTaken())) {
    redrawWanted_ = true;
    giveBack();  // Whatever the terminal went through meanwhile, the game takes it anew.
    return false;
  }
  return true;
}

// In the background, an empty read or write lets the kernel stop the game as
// it stops any job that touches the terminal, until fg; the continue is
// taken at once. False, with the failure noted, when the kernel refuses it
// instead: no stop can come.
bool posix_console::passToForeground(bool reading) {
  char none = 0;
  const ssize_t done = again(
      [&] { return reading ? calls_.read(inFd_, &none, 0) : calls_.write(outFd_, &none, 0); });
  if (done < 0) {
    failUnlessTheShellHasGone(io_failure{reading ? "read" : "write", errno});
    return false;
  }
  const timespec now{0, 0};
  waitFor(-1, 0, &now);
  return true;
}

// After a read has passed to the foreground: had a stop come, only fg would
// let the read go on. A game still in the background has no stop to come
// and is no player, for good.
bool posix_console::kernelStopsTheGame() {
  if (!passToForeground(true)) {
    return false;
  }
  if (ask() == presence::background) {
    endWatch();
    who_ = presence::none;
  }
  return true;
}

// A read or write that never waits: through the game's own description,
// or with the shell's non-blocking for that call only.
//
// The game reads and writes only once it has found itself in the
// foreground; yet the terminal may be taken from it between that look and
// the call (a stop and a bg, or another job's tcsetpgrp). The kernel would
// then stop the game inside the call, with its mode and its screen still
// held, left to the shell. So these calls are made with the terminal's
// stops blocked: a read in the background is refused instead (EIO), and
// finds nothing this time; a write goes on to the game's own screen, as it
// does without tostop. The game's next look at the terminal gives it back
// whole, and only then lets the kernel stop it (passToForeground).
posix_console::io_result posix_console::readNow(void* into, std::size_t size) {
  const io_result got = withTerminalStopsHeld(SIGTTIN, [&] {
    if (watch_ && ownFd_ >= 0) {
      return calls_.read(ownFd_, into, size);
    }
    const bool nonBlocking = startNonBlocking(inFd_);
    const ssize_t done = calls_.read(inFd_, into, size);
    const int error = errno;
    if (nonBlocking) {
      watch_->undo().undoLatest();
    }
    errno = error;
    return done;
  });
  // Refused: the shell has gone (the failure is noted), or the game is in
  // the background now, which its next look at the terminal takes up.
  if (got.done < 0 && got.error == EIO && watch_ && !shellHasGone() &&
      ask() == presence::background) {
    who_ = presence::background;
    return {-1, EAGAIN};
  }
  return got;
}

posix_console::io_result posix_console::writeNow(std::string_view bytes) {
  return withTerminalStopsHeld(SIGTTOU, [&] {
    if (watch_ && ownFd_ >= 0) {
      return calls_.write(ownFd_, bytes.data(), bytes.size());
    }
    const bool nonBlocking = startNonBlocking(outFd_);
    const ssize_t done = calls_.write(outFd_, bytes.data(), bytes.size());
    const int error = errno;
    if (nonBlocking) {
      watch_->undo().undoLatest();
    }
    errno = error;
    return done;
  });
}

// With a watch and no description of its own (the terminal cannot be
// opened again by its name), the game waits nowhere but in the one wait
// all the same: the descriptor is made non-blocking, its flags kept on the
// undo stack, for one call. The file description is the shell's too; it
// gets its flags back at once, and a stop that no program can catch in that
// moment leaves it non-blocking until the game goes on.
// True when the flags are to be given back.
bool posix_console::startNonBlocking(int fd) {
  if (!watch_) {
    return false;
  }
  const int flags = calls_.getFlags(fd);
  if (flags < 0 || (flags & O_NONBLOCK) != 0 ||
      !watch_->undo().push({change::flags, fd, {}, flags})) {
    return false;
  }
  calls_.setFlags(fd, flags | O_NONBLOCK);
  return true;
}

bool posix_console::write(std::string_view bytes) {
  if (shellGone_) {
    return false;  // The terminal is another shell's now.
  }
  if (who_ == presence::background && !passToForeground(false)) {
    return false;
  }
  while (!bytes.empty()) {
    const io_result put = writeNow(bytes);
    if (put.done > 0) {
      delivered_ = true;
      bytes.remove_prefix(static_cast<std::size_t>(put.done));
      passTheLeave(static_cast<std::size_t>(put.done));
      continue;
    }
    if (put.done < 0 && put.error == EINTR) {
      continue;
    }
    if (put.done < 0 && put.error != EAGAIN && put.error != EWOULDBLOCK) {
      fail(io_failure{"write", put.error});
      return false;
    }
    // No room for now (output suspended by Ctrl-S, or a slow terminal): the
    // game waits for room, where signals are taken too.
    if (!waitFor(outFd_, POLLOUT, nullptr) && who_ == presence::player) {
      interrupted_ = true;  // The rest is drawn again, whole, once the terminal is taken again.
      return true;
    }
    // A resize meanwhile: once this drawing is out, the terminal is taken
    // again for its new size, and the screen drawn again whole.
    interrupted_ = interrupted_ || redrawWanted_;
    if (failure()) {
      return false;
    }
  }
  return true;
}

bool posix_console::readyToWait() {
  settle();
  return !failure();
}

// Reads once readyToWait has settled the terminal for the question.
std::size_t posix_console::read(char* into, std::size_t size) {
  for (presence who = who_;; who = settle()) {
    if (failure()) {
      return 0;
    }
    if (who == presence::background) {
      if (!kernelStopsTheGame()) {
        return 0;
      }
      continue;
    }
    const io_result got = readNow(into, size);
    if (got.done > 0) {
      // Input that is always there (a long paste) never reaches a wait:
      // what came meanwhile is let in here, with a wait that does not wait.
      if (watch_ && watch_->signalWaits()) {
        const timespec now{0, 0};
        waitFor(-1, 0, &now);
      }
      return static_cast<std::size_t>(got.done);
    }
    if (got.done == 0) {
      // In line mode, a read of nothing is the end of input. A player whose
      // own mode reads without lines (stty -icanon min 0) finds nothing this
      // time instead, and waits on, until the terminal hangs up.
      if (who != presence::player || hungUp_ || readsLines()) {
        return 0;
      }
      waitFor(inFd_, POLLIN, nullptr);
      continue;
    }
    if (got.error != EINTR && got.error != EAGAIN && got.error != EWOULDBLOCK) {
      failUnlessTheShellHasGone(io_failure{"read", got.error});
      return 0;
    }
    if (got.error != EINTR) {
      waitForTyping();
    }
  }
}

// The wait for the player's typing; none when the game has just found
// itself in the background, whose next look gives the terminal back first.
void posix_console::waitForTyping() {
  if (who_ != presence::background) {
    waitFor(inFd_, POLLIN, nullptr);
  }
}

// The kernel refuses a read of an orphaned group in the background (EIO)
// as soon as its shell has gone, which may be before the game has looked:
// then that is what the game says.
void posix_console::failUnlessTheShellHasGone(const io_failure& failed) {
  if (failed.error == EIO && shellHasGone()) {
    return;
  }
  fail(failed);
}

std::size_t posix_console::bytesWaiting() {
  int count = 0;
  return calls_.bytesWaiting(inFd_, &count) == 0 && count > 0 ? static_cast<std::size_t>(count) : 0;
}

// Reads what waits at the terminal into the game's input, without waiting;
// false when some is left there, for want of room or because it cannot be
// read (an end of input typed ahead, say).
bool posix_console::readTypedAhead() {
  bool stuck = false;
  readAhead([&](char* into, std::size_t size) -> std::size_t {
    for (;;) {
      const std::size_t waiting = bytesWaiting();
      if (waiting == 0) {
        return 0;
      }
      const io_result got = readNow(into, std::min(size, waiting));
      if (got.done > 0) {
        // An end of input typed ahead (Ctrl-D) comes as a NUL byte once line
        // mode is off: it is dropped, never part of an answer. Mid-line, line
        // mode would have passed the line on without it; at a line's start,
        // it would have been the end of input, which the game does not keep.
        char* const end = into + got.done;
        const std::size_t kept = static_cast<std::size_t>(std::remove(into, end, '\0') - into);
        if (kept > 0 || bytesWaiting() == 0) {
          return kept;
        }
        continue;
      }
      // Another reader may have taken it first (EAGAIN), and the count then
      // says so below; anything else stays where it is.
      stuck =
          got.done == 0 || (got.error != EINTR && got.error != EAGAIN && got.error != EWOULDBLOCK);
      return 0;
    }
  });
  return !stuck && bytesWaiting() == 0;
}

bool posix_console::readsLines() {
  termios now{};
  return again([&] { return calls_.tcgetattr(inFd_, &now); }) != 0 || (now.c_lflag & ICANON) != 0;
}

bool posix_console::waitsForKeys() const { return watch_ != nullptr; }

void posix_console::waitForKey() {
  keysWanted_ = true;
  // The rest of a key comes at once or not at all: an Esc key alone is
  // whole when nothing follows it.
  key_decoder key;
  unsigned char byte = 0;
  if (awaitKey(byte) && !key.take(byte)) {
    while (readFollowing(byte) && !key.take(byte)) {
    }
  }
  keysWanted_ = false;
  keysTaken_ = false;
  aheadRead_ = false;
  if (watch_ && who_ == presence::player) {
    applyMode();
  }
}

// The first byte of a key; false when none can come: no player at the
// terminal, no key mode, the terminal hung up, or a failure.
bool posix_console::awaitKey(unsigned char& byte) {
  for (;;) {
    const presence who = settle();
    if (failure() || who == presence::none) {
      return false;
    }
    if (who == presence::background) {
      if (!kernelStopsTheGame()) {
        return false;
      }
      continue;
    }
    if (!keysTaken_) {
      return false;
    }
    switch (nextKeyByte(byte)) {
      case key_read::got: return true;
      case key_read::ended: return false;
      case key_read::nothing: waitForTyping(); break;
    }
  }
}

// One more byte of the same key, if it comes at once. A signal on the way
// does not cut the wait short: it goes on for the time that was left, and
// after a stop the whole time starts again, in key mode once more.
bool posix_console::readFollowing(unsigned char& byte) {
  using clock = std::chrono::steady_clock;
  constexpr std::chrono::milliseconds kAtOnce(30);
  clock::time_point deadline = clock::now() + kAtOnce;
  for (;;) {
    const key_read got = nextKeyByte(byte);
    if (got != key_read::nothing || who_ == presence::background) {
      return got == key_read::got;  // No more of the key in the background.
    }
    const auto left = std::chrono::ceil<std::chrono::nanoseconds>(deadline - clock::now());
    if (left.count() <= 0) {
      return false;
    }
    const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
    const timespec within{static_cast<time_t>(seconds.count()),
                          static_cast<long>((left - seconds).count())};
    if (!waitFor(inFd_, POLLIN, &within)) {
      if (settle() != presence::player || !keysTaken_) {
        return false;
      }
      deadline = clock::now() + kAtOnce;
    } else if (continued_) {
      deadline = clock::now() + kAtOnce;
    }
    if (failure()) {
      return false;
    }
  }
}

// In key mode a read of nothing is nothing this time: no byte yet, or one
// that another reader of the terminal took first; after a hang-up it is the
// end.
posix_console::key_read posix_console::nextKeyByte(unsigned char& byte) {
  const io_result got = readNow(&byte, 1);
  if (got.done == 1) {
    return key_read::got;
  }
  if (got.done == 0) {
    return hungUp_ ? key_read::ended : key_read::nothing;
  }
  if (got.error != EINTR && got.error != EAGAIN && got.error != EWOULDBLOCK) {
    fail(io_failure{"read", got.error});
    return key_read::ended;
  }
  return key_read::nothing;
}

void posix_console::release(bool delivered) {
  if (!watch_) {
    return;
  }
  const bool shown = screenShown();
  giveBack();
  if (delivered && shown) {
    // The game's last screen stays on the player's, as a line-by-line game's would.
    output().control(output().screen());
    flush();
  }
  endWatch();
}
