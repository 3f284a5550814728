#include "VornKit/model/WordLifecycle.h"

namespace vorn {

WordLifecycle wordLifecycleOf(const WordProgress* progress) {
  if (progress == nullptr || !progress->lastReviewedAt) return WordLifecycle::new_;
  return progress->intervalDays >= masteredIntervalDays ? WordLifecycle::mastered
                                                        : WordLifecycle::learning;
}

WordLifecycle wordLifecycleOf(const std::optional<WordProgress>& progress) {
  return wordLifecycleOf(progress ? &*progress : nullptr);
}

}  // namespace vorn
