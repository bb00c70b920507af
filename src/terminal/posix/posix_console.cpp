#include "terminal/posix/posix_console.h"

// Who is at the terminal is one state (state_), and these are its moves:
//
//   background --ask: fg--> player --ask: bg, or a read refused--> background
//   background --a read that no stop holds--> no player (for good)
//   any --ask: not the game's terminal, or its group orphaned--> no player
//   any, while watched --the shell that started it has gone--> shell gone (for good)
//
// and, beside it, whether the terminal is settled (settled_):
//
//   settled --a wait for room that takes a resize, a stop, or a continue
//             onto a taken terminal--> unsettled
//   unsettled --settle asks again, takes and delivers--> settled
//
// settle asks at every wait (its "ready"), takes the terminal for a player
// and delivers, again while the delivery leaves it unsettled; move is the
// one step on what a wait found (hung up, stopped, continued, resized). A
// player's mode and screen are steps on the undo stack, so "shown" and "in
// key mode" are read from there and from keys_, where a pause is with its
// key: none -> wanted -> read ahead <-> taken, and none as the pause ends.

#include <unistd.h>  // for getpgrp

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "terminal/key_decoder.h"
#include "terminal/posix/again.h"
#include "terminal/screen_controls.h"

namespace {

using change = undo_stack::change;

bool namesATerminal(const char* term) {
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

bool isTerminal(system_calls& calls, int fd) {
  termios mode{};
  return again([&] { return calls.tcgetattr(fd, &mode); }) == 0;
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
  return terminal_io::sameDevice(calls, inFd, outFd) ||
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

}  // namespace

posix_console::posix_console(int inFd, int outFd, const char* term, system_calls& calls, int errFd,
                             bool utf8)
    : stream_console(isTerminal(calls, outFd), utf8),
      calls_(calls),
      inFd_(inFd),
      outFd_(outFd),
      io_(calls, inFd, outFd),
      mode_(calls, outFd),
      watch_(watchFor(calls, inFd, outFd)),
      // Only a standard error that the game was given: one closed at the
      // start is no place to write, whatever takes its number later.
      screen_(output(), io_, watch_ != nullptr && namesATerminal(term),
              errFd >= 0 && calls.getFlags(errFd) >= 0 ? errFd : -1),
      orphanedAtStart_(orphaned()),
      state_(ask()) {
  // The game's own description of its terminal, made non-blocking once:
  // its reads and writes never wait outside the one wait, and the shell's
  // description keeps its flags whatever stops the game.
  if (watch_) {
    io_.openOwn();
  }
}

posix_console::~posix_console() {
  close();
  endWatch();
  keeping_.reset();  // What came during the keep now takes its own action.
}

// The keep runs with the ending signals held since the close; once it is
// written, any that came take their action, before the program goes on to
// anything else (such as reading where the game stands in the hall of fame).
void posix_console::keepUnlessEnded(const std::function<void()>& keep) {
  keep();
  keeping_.reset();
}

// The watch ends, and the game's own description with it.
void posix_console::endWatch() {
  watch_.reset();
  io_.closeOwn();
}

void posix_console::clear() {
  const undo_stack* held = watch_ ? &watch_->undo() : nullptr;
  output().control(screen_.clearBytes(terminal(), held, state_ == state::player));
  output().startScreen();
}

undo_stack* posix_console::watchedUndo() { return watch_ ? &watch_->undo() : nullptr; }

posix_console::state posix_console::ask() {
  if (!watch_) {
    return state::no_player;
  }
  const pid_t owner = again([this] { return calls_.tcgetpgrp(outFd_); });
  if (owner < 0) {
    return state::no_player;  // Not the game's controlling terminal, or no more a terminal.
  }
  if (owner != getpgrp()) {
    return state::background;
  }
  return orphaned() ? state::no_player : state::player;
}

// Asks who is at the terminal, takes for a player what the game wants of the
// terminal (or gives everything back to anyone else), and delivers what is
// held; all again while the delivery leaves the terminal given back.
posix_console::state posix_console::settle() {
  do {
    settled_ = true;
    if (shellHasGone()) {
      return state_;
    }
    state_ = ask();
    if (state_ != state::player) {
      giveBack();
    }
    // With tostop the kernel stops a background game before it writes.
    if (state_ == state::background && passToForeground(false)) {
      state_ = ask();
    }
    if (state_ == state::player) {
      foundPlayer();
      take();
    }
    flush();
  } while (!settled_ && !failure());
  return state_;
}

// The mode first, so that nothing drawn after it can be flushed away; then
// the screen that the terminal's size calls for, then the drawing that a
// signal asked for.
void posix_console::take() {
  const bool modeSet = applyMode();
  if (keys_ == pause_keys::read_ahead || keys_ == pause_keys::taken) {
    keys_ = modeSet ? pause_keys::taken : pause_keys::read_ahead;
  }
  screen_.fit(watch_->undo(), terminal());
}

void posix_console::giveBack() {
  if (keys_ == pause_keys::taken) {
    keys_ = pause_keys::read_ahead;
  }
  screen_.givenBack();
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
  const bool keys = keys_ != pause_keys::none;
  if (!screen_.fullScreen() && !keys) {
    terminal_mode::giveBackIfLatest(undo);
    return true;
  }
  const undo_stack::step* held = mode_.keepPlayers(undo);
  if (held == nullptr) {
    return false;
  }
  // A pause takes a key pressed for it, never one of the answers typed
  // ahead. Once lines are off, the terminal has everything typed so far
  // ready to read: the whole lines, and the line begun, which is kept as
  // the start of the next answer. All of it goes to the game's own input
  // before the pause waits; what finds no room there leaves the pause
  // without a key, back in line mode. Only as the pause begins: what is
  // typed while it is stopped is the rest of its key.
  const bool typedAhead = keys_ == pause_keys::wanted && (held->mode.c_lflag & ICANON) != 0;
  if (keys_ == pause_keys::wanted) {
    keys_ = pause_keys::read_ahead;
  }
  const termios player = held->mode;
  if (!terminal_mode::set(undo, terminal_mode::gameMode(player, screen_.fullScreen(), keys))) {
    return false;
  }
  if (typedAhead && !readTypedAhead()) {
    keys_ = pause_keys::none;
    return terminal_mode::set(undo, terminal_mode::gameMode(player, screen_.fullScreen(), false));
  }
  return true;
}

// Whether the terminal was taken from the game while it could not see it
// (a stop that no program can catch): the game is no more in the
// foreground (bg), or the mode is no more the one that the game set (a
// shell put its own back). Where the game holds no mode of its own, and is
// still in the foreground, nothing of its own can have been taken.
bool posix_console::terminalTaken() {
  if (ask() != state::player) {
    return true;
  }
  return watch_->undo().find(change::mode) != nullptr && !mode_.isTheGames(watch_->undo());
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
  if (state_ == state::shell_gone) {
    return true;
  }
  if (!watch_ || orphanedAtStart_ || !orphaned()) {
    return false;
  }
  state_ = state::shell_gone;
  sigset_t ttou;
  sigset_t before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &before);
  keys_ = pause_keys::none;
  if (mode_.isTheGames(watch_->undo())) {
    const termios player = watch_->undo().find(change::mode)->mode;
    watch_->undo().setMode(player);
  }
  giveBack();
  sigprocmask(SIG_SETMASK, &before, nullptr);
  output().drop();
  endWatch();
  fail(io_failure{"read", EIO, "the shell that started the game has gone"});
  return true;
}

// The one wait for fd, then the move that what it found calls for.
posix_console::wait_taken posix_console::waitFor(int fd, short events, const timespec* timeout) {
  pollfd ready{fd, events, 0};
  const int found =
      watch_ ? watch_->wait(ready, timeout) : calls_.ppoll(&ready, 1, timeout, nullptr);
  if (found < 0 && errno != EINTR) {
    fail(io_failure{(events & POLLIN) != 0 ? "read" : "write", errno});
    return {};
  }
  return move(found > 0 && (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0,
              (events & POLLOUT) != 0);
}

// The one move between the states on what a wait found: a hang-up is noted
// for the read that follows; a shell gone leaves the terminal for good; a
// stop gives the terminal back and stops the game; a continue or a resize
// asks for the screen again. A stop, or a continue that finds the terminal
// taken, gives the terminal back; any of them in a wait for room (forRoom)
// leaves it unsettled: settle asks again, and takes what the game wants of
// the terminal again.
posix_console::wait_taken posix_console::move(bool hungUp, bool forRoom) {
  hungUp_ = hungUp;
  if (!watch_ || shellHasGone()) {
    return {};
  }
  const signal_watch::asked came = signal_watch::take();
  if (came.resized) {
    screen_.wantRedraw();
  }
  if (came.stop) {
    giveBack();
    watch_->stop();
    screen_.wantRedraw();
  }
  // A continue that follows no stop of the game's own changes nothing (the
  // player's Ctrl-S holds through it), unless the terminal shows that it
  // was taken meanwhile.
  const wait_taken took{came.stop || (came.continued && terminalTaken()),
                        came.stop || came.continued};
  if (took.givenBack) {
    screen_.wantRedraw();
    giveBack();  // Whatever the terminal went through meanwhile, the game takes it anew.
  }
  // A wait for room that leaves the screen to be drawn again (a resize, or
  // the terminal given back): once this drawing is out, the terminal is
  // taken again, for its new size, and the screen drawn again whole.
  if (forRoom && screen_.redrawWanted()) {
    settled_ = false;
  }
  return took;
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
  if (ask() == state::background) {
    endWatch();
    state_ = state::no_player;
  }
  return true;
}

bool posix_console::write(std::string_view bytes) {
  if (state_ == state::shell_gone) {
    return false;  // The terminal is another shell's now.
  }
  if (state_ == state::background && !passToForeground(false)) {
    return false;
  }
  while (!bytes.empty()) {
    const terminal_io::result put = io_.write(bytes, watchedUndo());
    if (put.done > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put.done));
      screen_.passed(static_cast<std::size_t>(put.done), watchedUndo());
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
    // A player's terminal given back on the way: the rest is drawn again,
    // whole, once settle takes the terminal again.
    if (waitFor(outFd_, POLLOUT, nullptr).givenBack && state_ == state::player) {
      return true;
    }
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
  for (state who = state_;; who = settle()) {
    if (failure()) {
      return 0;
    }
    if (who == state::background) {
      if (!kernelStopsTheGame()) {
        return 0;
      }
      continue;
    }
    const terminal_io::result got = readNow(into, size);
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
      if (who != state::player || hungUp_ || io_.readsLines()) {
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

// A read of the player's typing. A read that the kernel refuses (EIO), as
// the game's reads hold the terminal's stops (see terminal_io), is the
// shell gone (the failure is noted), or the game found in the background:
// a move to it, which the game's next look at the terminal takes up, and
// nothing read this time.
terminal_io::result posix_console::readNow(void* into, std::size_t size) {
  const terminal_io::result got = io_.read(into, size, watchedUndo());
  if (got.done < 0 && got.error == EIO && watch_ && !shellHasGone() && ask() == state::background) {
    state_ = state::background;
    return {-1, EAGAIN};
  }
  return got;
}

// The wait for the player's typing; none when the game has just found
// itself in the background, whose next look gives the terminal back first.
void posix_console::waitForTyping() {
  if (state_ != state::background) {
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

// Reads what waits at the terminal into the game's input, without waiting;
// false when some is left there, for want of room or because it cannot be
// read (an end of input typed ahead, say).
bool posix_console::readTypedAhead() {
  bool stuck = false;
  readAhead([&](char* into, std::size_t size) -> std::size_t {
    for (;;) {
      const std::size_t waiting = io_.bytesWaiting();
      if (waiting == 0) {
        return 0;
      }
      const terminal_io::result got = readNow(into, std::min(size, waiting));
      if (got.done > 0) {
        // An end of input typed ahead (Ctrl-D) comes as a NUL byte once line
        // mode is off: it is dropped, never part of an answer. Mid-line, line
        // mode would have passed the line on without it; at a line's start,
        // it would have been the end of input, which the game does not keep.
        char* const end = into + got.done;
        const std::size_t kept = static_cast<std::size_t>(std::remove(into, end, '\0') - into);
        if (kept > 0 || io_.bytesWaiting() == 0) {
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
  return !stuck && io_.bytesWaiting() == 0;
}

bool posix_console::waitsForKeys() const { return watch_ != nullptr; }

void posix_console::waitForKey() {
  keys_ = pause_keys::wanted;
  // The rest of a key comes at once or not at all: an Esc key alone is
  // whole when nothing follows it.
  key_decoder key;
  unsigned char byte = 0;
  if (awaitKey(byte) && !key.take(byte)) {
    while (readFollowing(byte) && !key.take(byte)) {
    }
  }
  keys_ = pause_keys::none;
  if (watch_ && state_ == state::player) {
    applyMode();
  }
}

// The first byte of a key; false when none can come: no player at the
// terminal, no key mode, the terminal hung up, or a failure.
bool posix_console::awaitKey(unsigned char& byte) {
  for (;;) {
    const state who = settle();
    if (failure() || who == state::no_player || who == state::shell_gone) {
      return false;
    }
    if (who == state::background) {
      if (!kernelStopsTheGame()) {
        return false;
      }
      continue;
    }
    if (keys_ != pause_keys::taken) {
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
    if (got != key_read::nothing || state_ == state::background) {
      return got == key_read::got;  // No more of the key in the background.
    }
    const auto left = std::chrono::ceil<std::chrono::nanoseconds>(deadline - clock::now());
    if (left.count() <= 0) {
      return false;
    }
    const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
    const timespec within{static_cast<time_t>(seconds.count()),
                          static_cast<long>((left - seconds).count())};
    const wait_taken took = waitFor(inFd_, POLLIN, &within);
    if (took.givenBack) {
      if (settle() != state::player || keys_ != pause_keys::taken) {
        return false;
      }
      deadline = clock::now() + kAtOnce;
    } else if (took.continued) {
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
  const terminal_io::result got = readNow(&byte, 1);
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

// In a piped game, which has no watch while it plays (its reads wait in
// the kernel, where a signal ends it at once), the watch starts as soon as
// the last answer is read, before the last of the transcript goes out: a
// signal that comes after it waits for the keep. With no keep to follow
// (expectKeep), there is nothing for a signal to wait for.
void posix_console::holdEndings() {
  if (watch_ || keeping_ || !keepExpected()) {
    return;
  }
  try {
    keeping_ = signal_watch::start(calls_);
  } catch (const std::bad_alloc&) {
    // Memory has run out (and this may be the console's destructor, which
    // must not throw): the keep, if it can be made at all, goes without
    // the watch.
  }
}

// The game has ended: the terminal is given back, and from here on every
// signal that would end the game waits, blocked, until the console ends, so
// that the game's end is decided once: a game that reached its end is kept
// first, then ends by the signal.
void posix_console::release(bool delivered) {
  if (!watch_) {
    return;  // A piped game's watch has started already (holdEndings).
  }
  const bool shown = player_screen::shown(&watch_->undo());
  giveBack();
  if (delivered && shown) {
    // The game's last screen stays on the player's, as a line-by-line game's would.
    output().control(output().screen());
    flush();
  }
  keeping_ = std::move(watch_);
  io_.closeOwn();
}
