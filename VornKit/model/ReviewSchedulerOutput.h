#pragma once

#include "VornKit/model/FSRSCardState.h"
#include "VornKit/model/RecordFields.h"
#include "platform/foundation/Date.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <tuple>

namespace vorn {

// The result of one scheduling step, made by the scheduler and copied into a progress row by
// WordProgress::applying. Both engines fill every field: stability and difficulty are never
// absent here.
struct ReviewSchedulerOutput {
  double stability = 0;
  double difficulty = 0;
  FSRSCardState fsrsState = FSRSCardState::new_;
  std::int64_t lapses = 0;
  std::int64_t intervalDays = 0;
  platform::Date dueAt{};
  double easeFactor = 0;
  std::int64_t repetitions = 0;

  auto fields() const {
    return std::tie(stability, difficulty, fsrsState, lapses, intervalDays, dueAt, easeFactor,
                    repetitions);
  }

  friend bool operator==(const ReviewSchedulerOutput& a, const ReviewSchedulerOutput& b) {
    return record::sameFields(a.fields(), b.fields());
  }
};

}  // namespace vorn

template <>
struct std::hash<vorn::ReviewSchedulerOutput> {
  std::size_t operator()(const vorn::ReviewSchedulerOutput& value) const {
    return vorn::record::hashFields(value.fields());
  }
};
