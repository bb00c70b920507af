#ifndef ARENA_TESTS_SCRIPTED_RANDOM_H_
#define ARENA_TESTS_SCRIPTED_RANDOM_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <vector>

#include "game/random_source.h"

// Chance that returns the draws a test lists, in order, and counts reseeds.
// A draw past the end of the list fails the test; it never wraps around.
class scripted_random : public random_source {
 public:
  explicit scripted_random(const std::vector<int>& draws = {}) { script(draws); }

  void script(const std::vector<int>& draws) { draws_.assign(draws.begin(), draws.end()); }
  void reseed() override { ++reseeds_; }
  int draw() override {
    if (draws_.empty()) {
      ADD_FAILURE() << "the game drew more numbers than the test scripted";
      return 0;
    }
    const int next = draws_.front();
    draws_.pop_front();
    return next;
  }

  int reseeds() const { return reseeds_; }
  std::size_t left() const { return draws_.size(); }

 private:
  std::deque<int> draws_;
  int reseeds_ = 0;
};

#endif  // ARENA_TESTS_SCRIPTED_RANDOM_H_
