#pragma once

#include <cstdint>

#include "VornWidgetUI/Palette.h"
#include "platform/ui/View.h"

namespace vorn {

// The streak: a 7-point diamond (filled in the accent colour when the day is done, else an open
// outline) and "连续 <days> 天", the count in a serif face with monospaced digits. The two words
// and the count are looked up in the localisation table and shown as written when it has no entry.
struct StreakView {
  std::int64_t days;
  bool filled;
  Palette palette;

  StreakView(std::int64_t days, bool filled, Palette palette)
      : days(days), filled(filled), palette(palette) {}

  ui::View body() const;
  operator ui::View() const { return body(); }  // NOLINT: stands in view lists like any view
};

}  // namespace vorn
