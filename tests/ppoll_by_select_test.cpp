#include "system/posix/ppoll_by_select.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

// macOS's console waits through ppollBySelect; here it is held to the
// system's own ppoll, which Linux has, over pipes that are ready or not.

namespace {

// Two pipes: one with nothing in it, one with a byte waiting; and a third
// whose write end is full. Made in that order, so the ready ends have the
// higher descriptors.
class ppoll_by_select_test : public testing::Test {
 protected:
  enum class end { quietRead, quietWrite, filledRead, fullWrite, none };

  void SetUp() override {
    ASSERT_EQ(pipe(quiet_), 0);
    ASSERT_EQ(pipe(filled_), 0);
    ASSERT_EQ(write(filled_[1], "k", 1), 1);
    ASSERT_EQ(pipe(full_), 0);
    ASSERT_EQ(fcntl(full_[1], F_SETFL, O_NONBLOCK), 0);
    const std::string block(4096, 'x');
    while (write(full_[1], block.data(), block.size()) > 0) {
    }
  }
  void TearDown() override {
    for (int* both : {quiet_, filled_, full_}) {
      close(both[0]);
      close(both[1]);
    }
  }

  int fdOf(end which) const {
    switch (which) {
      case end::quietRead: return quiet_[0];
      case end::quietWrite: return quiet_[1];
      case end::filledRead: return filled_[0];
      case end::fullWrite: return full_[1];
      case end::none: return -1;
    }
    return -1;
  }

  // The entries asked for, each with revents that the wait must overwrite.
  struct asked {
    end which;
    short events;
  };
  std::vector<pollfd> entries(const std::vector<asked>& ask) const {
    std::vector<pollfd> made(ask.size());
    std::transform(ask.begin(), ask.end(), made.begin(), [this](const asked& one) {
      return pollfd{fdOf(one.which), one.events, static_cast<short>(POLLERR | POLLNVAL)};
    });
    return made;
  }

 private:
  int quiet_[2] = {-1, -1};
  int filled_[2] = {-1, -1};
  int full_[2] = {-1, -1};
};

extern "C" void noteSignal(int /*sig*/) {}

// Blocks SIGUSR1 with a handler of the test's, and makes it pending; puts
// everything back at the end, the pending signal taken.
class pending_signal {
 public:
  pending_signal() {
    struct sigaction noting {};
    noting.sa_handler = noteSignal;
    sigaction(SIGUSR1, &noting, &before_);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, SIGUSR1);
    sigprocmask(SIG_BLOCK, &one, &mask_);
    raise(SIGUSR1);
  }
  ~pending_signal() {
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, SIGUSR1);
    const timespec now{0, 0};
    sigtimedwait(&one, nullptr, &now);
    sigprocmask(SIG_SETMASK, &mask_, nullptr);
    sigaction(SIGUSR1, &before_, nullptr);
  }
  pending_signal(const pending_signal&) = delete;
  pending_signal& operator=(const pending_signal&) = delete;

  // The mask before: SIGUSR1 let in.
  const sigset_t& lettingIn() const { return mask_; }
  static bool stillPending() {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return sigismember(&pending, SIGUSR1) == 1;
  }

 private:
  struct sigaction before_ {};
  sigset_t mask_{};
};

}  // namespace

// Each case is waited on with no time to wait, by ppollBySelect and by the
// system's ppoll, which must agree with each other and with the case.
TEST_F(ppoll_by_select_test, FindsWhatPpollFinds) {
  const struct {
    const char* what;
    std::vector<asked> ask;
    int found;
    std::vector<short> revents;
  } cases[] = {
      {"a pipe with nothing in it", {{end::quietRead, POLLIN}}, 0, {0}},
      {"a pipe with a byte in it", {{end::filledRead, POLLIN}}, 1, {POLLIN}},
      {"a pipe with room", {{end::quietWrite, POLLOUT}}, 1, {POLLOUT}},
      {"a full pipe", {{end::fullWrite, POLLOUT}}, 0, {0}},
      {"a byte asked for writing only", {{end::filledRead, POLLOUT}}, 0, {0}},
      {"room asked for both", {{end::quietWrite, POLLIN | POLLOUT}}, 1, {POLLOUT}},
      {"the ready one last",
       {{end::quietRead, POLLIN}, {end::quietWrite, POLLIN}, {end::filledRead, POLLIN}},
       1,
       {0, 0, POLLIN}},
      {"the ready one first",
       {{end::filledRead, POLLIN}, {end::quietRead, POLLIN}},
       1,
       {POLLIN, 0}},
      {"two ready", {{end::quietWrite, POLLOUT}, {end::filledRead, POLLIN}}, 2, {POLLOUT, POLLIN}},
      {"no descriptor beside a ready one",
       {{end::none, POLLIN}, {end::filledRead, POLLIN}},
       1,
       {0, POLLIN}},
      {"no descriptor alone", {{end::none, POLLIN | POLLOUT}}, 0, {0}},
      {"nothing asked of a ready one", {{end::filledRead, 0}}, 0, {0}},
  };
  const timespec now{0, 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<pollfd> bySelect = entries(c.ask);
    std::vector<pollfd> byPoll = entries(c.ask);
    EXPECT_EQ(ppollBySelect(bySelect.data(), bySelect.size(), &now, nullptr), c.found);
    EXPECT_EQ(::ppoll(byPoll.data(), byPoll.size(), &now, nullptr), c.found);
    for (std::size_t i = 0; i < c.revents.size(); ++i) {
      EXPECT_EQ(bySelect[i].revents, c.revents[i]) << "entry " << i;
      EXPECT_EQ(byPoll[i].revents, c.revents[i]) << "entry " << i;
    }
  }
}

// With no end to the wait, a ready descriptor ends it at once.
TEST_F(ppoll_by_select_test, AReadyDescriptorEndsAWaitWithoutEnd) {
  std::vector<pollfd> ready = entries({{end::quietRead, POLLIN}, {end::filledRead, POLLIN}});
  EXPECT_EQ(ppollBySelect(ready.data(), ready.size(), nullptr, nullptr), 1);
  EXPECT_EQ(ready[0].revents, 0);
  EXPECT_EQ(ready[1].revents, POLLIN);
}

// The mask is the signal watch's door: a pending signal that it lets in
// ends the wait as interrupted, with no descriptor (the watch's own look
// for signals) or with a quiet one; a mask that keeps it out lets the wait
// end as ppoll's would, the signal still pending.
TEST_F(ppoll_by_select_test, APendingSignalComesInOnlyThroughTheMask) {
  const timespec now{0, 0};
  for (const bool withDescriptor : {false, true}) {
    SCOPED_TRACE(withDescriptor ? "a quiet pipe" : "no descriptor");
    std::vector<pollfd> quiet = entries({{end::quietRead, POLLIN}});
    pollfd* const fds = withDescriptor ? quiet.data() : nullptr;
    const nfds_t count = withDescriptor ? 1 : 0;
    {
      const pending_signal signal;
      sigset_t keepingOut = signal.lettingIn();
      sigaddset(&keepingOut, SIGUSR1);
      EXPECT_EQ(ppollBySelect(fds, count, &now, &keepingOut), 0);
      EXPECT_TRUE(pending_signal::stillPending());
    }
    {
      const pending_signal signal;
      errno = 0;
      EXPECT_EQ(ppollBySelect(fds, count, &now, &signal.lettingIn()), -1);
      EXPECT_EQ(errno, EINTR);
      EXPECT_FALSE(pending_signal::stillPending());
    }
  }
}
