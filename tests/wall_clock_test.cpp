#include "results/wall_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// The leap days that every fourth year has, that a century has not and that
// every fourth century has again; the first second and the last of a day;
// a January and a February; the last time that four digits of year show.
TEST(wall_clock_test, ATimeIsItsUtcDateAndTimeOfDay) {
  const struct {
    const char* moment;
    std::int64_t seconds;
    std::string text;
  } kCases[] = {
      {"the first second", 0, "1970-01-01T00:00:00Z"},
      {"the second before it", -1, "1969-12-31T23:59:59Z"},
      {"the last second of a day", 86399, "1970-01-01T23:59:59Z"},
      {"a fourth century", 951782399, "2000-02-28T23:59:59Z"},
      {"its leap day", 951782400, "2000-02-29T00:00:00Z"},
      {"the day after it", 951868800, "2000-03-01T00:00:00Z"},
      {"a century", 4107542399, "2100-02-28T23:59:59Z"},
      {"with no leap day", 4107542400, "2100-03-01T00:00:00Z"},
      {"a century before 1970", -2203891200, "1900-03-01T00:00:00Z"},
      {"a fourth year", 1709208000, "2024-02-29T12:00:00Z"},
      {"January", 1769846709, "2026-01-31T08:05:09Z"},
      {"February", 1769904001, "2026-02-01T00:00:01Z"},
      {"December", 1797634085, "2026-12-18T22:48:05Z"},
      {"the last of four digits", 253402300799, "9999-12-31T23:59:59Z"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.moment);
    EXPECT_EQ(utcText(c.seconds), c.text);
  }
}
