#include "noisy_allocations.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

bool noisy = false;  // The tests run on one thread.

}  // namespace

noisy_allocations::noisy_allocations() { noisy = true; }
noisy_allocations::~noisy_allocations() { noisy = false; }

// The program's own allocation and release, as replaceable ones may be: the
// forms with no size or alignment of their own come to these two.
void* operator new(std::size_t size) {
  void* const memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  if (noisy) {
    errno = EDOM;
#if defined(_WIN32)
    SetLastError(ERROR_SUCCESS);
#endif
  }
  return memory;
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t /*size*/) noexcept { std::free(memory); }
// The sorts' temporary buffers take memory without throwing: that form comes
// to the same malloc, so that each release matches its allocation (the
// address sanitizer would have it for one of its own otherwise).
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* memory, const std::nothrow_t& /*tag*/) noexcept { std::free(memory); }
