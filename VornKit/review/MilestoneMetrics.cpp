#include "VornKit/review/MilestoneMetrics.h"

#include "VornKit/model/WordLifecycle.h"
#include "VornKit/review/SaturatingSum.h"

namespace vorn {

std::int64_t MilestoneMetrics::value(MilestoneMetric metric) const {
  switch (metric) {
    case MilestoneMetric::streak: return streak;
    case MilestoneMetric::mastered: return mastered;
    case MilestoneMetric::reviews: return reviews;
    case MilestoneMetric::total: return total;
  }
  return 0;
}

MilestoneMetrics MilestoneMetrics::compute(std::int64_t wordCount,
                                           const std::vector<WordProgress>& progresses,
                                           std::int64_t streak) {
  std::int64_t mastered = 0;
  SaturatingSum reviews;
  for (const WordProgress& progress : progresses) {
    reviews.add(progress.totalReviews);
    if (wordLifecycleOf(&progress) == WordLifecycle::mastered) ++mastered;
  }
  return MilestoneMetrics(streak, mastered, reviews.value(), wordCount);
}

}  // namespace vorn
