#include "game/c_random.h"

#include <cstdlib>
#include <ctime>
#include <utility>

namespace {

// The C library's name and release, from what its own headers say. musl
// names itself nowhere, on purpose: a Linux C library that is neither glibc
// nor Android's is taken for it.
#define ARENA_TEXT(x) #x
#define ARENA_VERSION_TEXT(major, minor) ARENA_TEXT(major) "." ARENA_TEXT(minor)
#if defined(__EMSCRIPTEN__)
constexpr std::string_view kGenerator = "emscripten";
#elif defined(__GLIBC__)
constexpr std::string_view kGenerator = "glibc " ARENA_VERSION_TEXT(__GLIBC__, __GLIBC_MINOR__);
#elif defined(_UCRT)
constexpr std::string_view kGenerator = "ucrt";
#elif defined(_WIN32)
constexpr std::string_view kGenerator = "msvcrt";
#elif defined(__ANDROID__)
constexpr std::string_view kGenerator = "bionic";
#elif defined(__linux__)
constexpr std::string_view kGenerator = "musl";
#elif defined(__APPLE__)
constexpr std::string_view kGenerator = "apple libc";
#elif defined(__FreeBSD__)
constexpr std::string_view kGenerator = "freebsd libc";
#elif defined(__OpenBSD__)
constexpr std::string_view kGenerator = "openbsd libc";
#elif defined(__NetBSD__)
constexpr std::string_view kGenerator = "netbsd libc";
#else
constexpr std::string_view kGenerator = "unknown libc";
#endif
#undef ARENA_VERSION_TEXT
#undef ARENA_TEXT

}  // namespace

std::uint32_t calendarSeconds() { return static_cast<std::uint32_t>(std::time(nullptr)); }

c_random::c_random(clock readings) : clock_(std::move(readings)) {
  // The sequence that rand draws before any srand, which the C standard
  // fixes as that of srand(1): set here, so that a replay in a program that
  // drew before starts where the game started.
  std::srand(1U);
}

void c_random::reseed() {
  const std::uint32_t reading = clock_();
  if (readings_.size() < kReadingsLimit) {
    readings_.push_back(reading);
  } else {
    readingsComplete_ = false;
  }
  std::srand(static_cast<unsigned>(reading));
}

int c_random::draw() { return std::rand(); }

std::string_view c_random::generator() { return kGenerator; }
