#pragma once
// The time now in UTC, as the tool writes it into its records and file names.

#include <string>

namespace tool {

// "2026-12-16T03:20:00.123Z": ISO 8601 with milliseconds, as the page writes times.
std::string utc_now_iso();
// "20261216032000": a run's timestamp, year to second.
std::string utc_now_timestamp();

}  // namespace tool
