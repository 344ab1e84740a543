/*
 * Reads the system clock once per call and formats it in UTC, either as ISO 8601 with milliseconds
 * or as a compact timestamp to the second.
 */
#include "utc_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace tool {

namespace {

struct Now {
  std::tm utc{};
  int milliseconds = 0;
};

Now now() {
  // One reading serves both the seconds and the milliseconds, so they always belong to the same
  // instant.
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  Now result;
  ::gmtime_r(&seconds, &result.utc);
  // e.g. 5123 ms since the epoch splits into 5 whole seconds and 123 ms.
  result.milliseconds = static_cast<int>(millis % 1000);
  return result;
}

}  // namespace

std::string utc_now_iso() {
  const Now at = now();
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", at.utc.tm_year + 1900, at.utc.tm_mon + 1,
                at.utc.tm_mday, at.utc.tm_hour, at.utc.tm_min, at.utc.tm_sec, at.milliseconds);
  return text;
}

std::string utc_now_timestamp() {
  const Now at = now();
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", at.utc.tm_year + 1900, at.utc.tm_mon + 1, at.utc.tm_mday,
                at.utc.tm_hour, at.utc.tm_min, at.utc.tm_sec);
  return text;
}

}  // namespace tool
