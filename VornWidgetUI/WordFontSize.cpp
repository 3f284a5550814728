#include "VornWidgetUI/VornedWordView.h"

namespace vorn {

namespace {

struct SizeRow {
  std::size_t firstBound, secondBound;
  double below, between, atOrAbove;
};

SizeRow row(ui::WidgetFamily family) {
  switch (family) {
    case ui::WidgetFamily::systemSmall: return {6, 8, 44, 36, 28};
    case ui::WidgetFamily::systemMedium: return {7, 10, 48, 40, 32};
    case ui::WidgetFamily::systemExtraLarge: return {7, 10, 96, 78, 60};
    default: return {7, 10, 66, 56, 44};  // large, and any family the widget does not offer
  }
}

}  // namespace

double VornedWordView::wordFontSize(std::size_t count, ui::WidgetFamily family) {
  const SizeRow r = row(family);
  if (count < r.firstBound) return r.below;
  if (count < r.secondBound) return r.between;
  return r.atOrAbove;
}

}  // namespace vorn
