#include "VornKit/model/WordGroup.h"

#include "VornKit/model/DueWindow.h"
#include "platform/foundation/Clock.h"

namespace vorn {

bool matches(WordGroup group, const Word& /*word*/, const WordProgress* progress,
             platform::Date now, const platform::Calendar& calendar) {
  switch (group) {
    case WordGroup::all: return true;
    case WordGroup::new_: return progress == nullptr || !progress->lastReviewedAt;
    case WordGroup::today:
      return progress == nullptr || DueWindow::isDueToday(progress->dueAt, now, calendar);
  }
  return false;
}

bool matches(WordGroup group, const Word& word, const WordProgress* progress) {
  return matches(group, word, progress, platform::SystemClock::shared().now(),
                 platform::Calendar::current());
}

bool matches(WordGroup group, const Word& word, const std::optional<WordProgress>& progress) {
  return matches(group, word, progress ? &*progress : nullptr);
}

}  // namespace vorn
