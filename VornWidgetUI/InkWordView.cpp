#include "VornWidgetUI/InkWordView.h"

#include <algorithm>

#include "platform/ui/Font.h"
#include "platform/ui/Readers.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Stacks.h"
#include "platform/ui/Text.h"

namespace vorn {

namespace {

// The rectangle that lets the ink through: the bottom `fill` per cent of the box it is offered.
ui::View inkMask(int fill) {
  return ui::GeometryReader([fill](const ui::GeometryProxy& geometry) {
    const double height = std::clamp(fill * geometry.size.height / 100, 0.0, geometry.size.height);
    return ui::View(ui::Rectangle())
        .frame(ui::FixedFrame{.height = height})
        .frame(ui::FlexibleFrame{.maxWidth = ui::infinity,
                                 .maxHeight = ui::infinity,
                                 .alignment = ui::Alignment::bottom});
  });
}

}  // namespace

ui::View InkWordView::body() const {
  const ui::Font font =
      ui::Font::system(fontSize, ui::Font::Weight::semibold, ui::Font::Design::serif);
  const auto copy = [&](ui::Color color) {
    return ui::Text(word)
        .font(font)
        .tracking(-0.6)
        .foregroundColor(color)
        .lineLimit(1)
        .minimumScaleFactor(0.5);
  };
  const ui::View faint = copy(palette.faint).opacity(fading ? 0.34 : 0.5);
  const ui::View inked = copy(palette.ink).mask(inkMask(fill), ui::Alignment::bottom);
  return ui::ZStack(ui::Alignment::topLeading, {faint, inked});
}

}  // namespace vorn
