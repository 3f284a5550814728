#pragma once

#include "platform/ui/TextMeasurer.h"

namespace platform::ui {

// Deterministic metrics for layout tests: each grapheme advances 0.6 em (CJK ideographs, kana,
// hangul and full-width forms 1 em) plus the run's tracking; lines are 1.2 em of the largest font
// on them, the baseline 0.9 em below a line's top. Wraps after spaces and around CJK characters,
// breaks an over-long word by grapheme, and ends a cut last line with "…" (0.6 em).
class FakeTextMeasurer : public TextMeasurer {
 public:
  // `lineHeight` in em in place of the usual 1.2: taller lines, as real fonts have, let a test
  // fill a widget with the texts real data brings.
  explicit FakeTextMeasurer(double lineHeight = lineHeightEm) : lineHeight_(lineHeight) {}

  TextMetrics measure(const TextRequest& request) override;

  static constexpr double advanceEm = 0.6;
  static constexpr double wideAdvanceEm = 1.0;
  static constexpr double lineHeightEm = 1.2;
  static constexpr double baselineEm = 0.9;

 private:
  double lineHeight_;
};

}  // namespace platform::ui
