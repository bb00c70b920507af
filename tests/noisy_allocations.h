#ifndef ARENA_TESTS_NOISY_ALLOCATIONS_H_
#define ARENA_TESTS_NOISY_ALLOCATIONS_H_

// While one lives, every allocation of the test program changes errno, and
// on Windows the thread's last error, as the C library may do even when it
// succeeds: a reason read after an allocation is then the wrong one.
class noisy_allocations {
 public:
  noisy_allocations();
  ~noisy_allocations();
  noisy_allocations(const noisy_allocations&) = delete;
  noisy_allocations& operator=(const noisy_allocations&) = delete;
};

#endif  // ARENA_TESTS_NOISY_ALLOCATIONS_H_
