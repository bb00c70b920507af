#include "game/logged_console.h"

logged_console::logged_console(console& shown, std::size_t answersLimit)
    : shown_(shown), log_(*shown.in().rdbuf(), answersLimit) {
  // What the console's own input throws (no memory left) is thrown on, as
  // the console's own stream does.
  in_.exceptions(std::ios::badbit);
}
