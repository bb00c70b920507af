/*
 * Swaps SIGXFSZ's default action for ignoring; ignored_ tells the destructor whether to restore
 * it.
 */
#include "terminal/posix/size_limit_guard.h"

size_limit_guard::size_limit_guard() {
  // With SA_SIGINFO set, sa_handler is not the member in use.
  if (sigaction(SIGXFSZ, nullptr, &before_) != 0 || (before_.sa_flags & SA_SIGINFO) != 0 ||
      before_.sa_handler != SIG_DFL) {
    return;
  }
  struct sigaction ignoring {};
  ignoring.sa_handler = SIG_IGN;
  ignored_ = sigaction(SIGXFSZ, &ignoring, nullptr) == 0;
}

size_limit_guard::~size_limit_guard() {
  if (ignored_) {
    sigaction(SIGXFSZ, &before_, nullptr);
  }
}
