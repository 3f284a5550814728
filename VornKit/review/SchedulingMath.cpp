#include "VornKit/review/SchedulingMath.h"

#include "platform/foundation/Calendar.h"

namespace vorn::scheduling {

platform::Date dueDate(platform::Date now, std::int64_t days) {
  if (days == 0) return now;
  return platform::Calendar::current().addingDays(now, days).value_or(now);
}

}  // namespace vorn::scheduling
