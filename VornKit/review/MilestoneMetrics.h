#pragma once

#include "VornKit/model/WordProgress.h"
#include "VornKit/review/MilestoneMetric.h"

#include <cstdint>
#include <vector>

namespace vorn {

// A user's four current learning figures, the values milestones are measured against.
struct MilestoneMetrics {
  std::int64_t streak = 0;    // the current review-day streak, in days
  std::int64_t mastered = 0;  // mastered progress rows
  std::int64_t reviews = 0;   // reviews done, over all progress rows
  std::int64_t total = 0;     // words in the user's word book

  MilestoneMetrics(std::int64_t streak, std::int64_t mastered, std::int64_t reviews,
                   std::int64_t total)
      : streak(streak), mastered(mastered), reviews(reviews), total(total) {}

  // The field of the same name as `metric`.
  std::int64_t value(MilestoneMetric metric) const;

  // The figures from data the caller has counted: `streak` and `wordCount` pass through as
  // given; `reviews` is the exact sum of every row's totalReviews, held at the int64 limits only
  // when that sum lies beyond them, and `mastered` the number of mastered rows. Every row counts on
  // its own, with no matching to words. Pure; any thread.
  static MilestoneMetrics compute(std::int64_t wordCount,
                                  const std::vector<WordProgress>& progresses, std::int64_t streak);

  friend bool operator==(const MilestoneMetrics&, const MilestoneMetrics&) = default;
};

}  // namespace vorn
