#pragma once

#include "platform/foundation/Date.h"

#include <string>

namespace vorn {

// The text of a moment in table filters: ISO 8601 in UTC with milliseconds,
// "2024-05-01T12:34:56.789Z". Pure; any thread.
class IsoTimestampFormatter {
 public:
  std::string string(platform::Date date) const { return platform::iso8601String(date); }
};

// The one process-wide formatter, made on first use.
const IsoTimestampFormatter& isoTimestampFormatter();

}  // namespace vorn
