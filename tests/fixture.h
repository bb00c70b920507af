#ifndef ARENA_TESTS_FIXTURE_H_
#define ARENA_TESTS_FIXTURE_H_

#include <gtest/gtest.h>

#include "game/services.h"
#include "recording_console.h"
#include "scripted_random.h"

// Installs a recording console and scripted chance for each test.
class arena_test : public testing::Test {
 protected:
  recording_console con;
  scripted_random rng;

 private:
  service_scope scope_{con, rng};
};

#endif  // ARENA_TESTS_FIXTURE_H_
