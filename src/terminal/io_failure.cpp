/*
 * Words a failure for printing; strerror is asked only without a reason.
 */
#include "terminal/io_failure.h"

#include <cstring>

std::string describe(const io_failure& failure) {
  return std::string(failure.operation) +
         " error: " + (failure.reason != nullptr ? failure.reason : std::strerror(failure.error));
}
