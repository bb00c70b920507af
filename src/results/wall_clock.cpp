/*
 * Turns a count of seconds into UTC text through the calendar types of chrono.
 */
#include "results/wall_clock.h"

#include <chrono>
#include <cstdio>

std::string utcText(std::int64_t seconds) {
  namespace chrono = std::chrono;
  const chrono::sys_seconds time{chrono::seconds(seconds)};
  // Rounding down, not toward zero, keeps the time within the day at 0 or more before 1970 too: -1
  // gives 1969-12-31 and 23:59:59.
  const chrono::sys_days day = chrono::floor<chrono::days>(time);
  const chrono::year_month_day date(day);
  const chrono::hh_mm_ss<chrono::seconds> inDay(time - day);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(inDay.hours().count()), static_cast<int>(inDay.minutes().count()),
                static_cast<int>(inDay.seconds().count()));
  return text;
}
