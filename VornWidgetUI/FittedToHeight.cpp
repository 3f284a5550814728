#include "VornWidgetUI/FittedToHeight.h"

#include "platform/ui/Readers.h"
#include "platform/ui/Shape.h"

namespace vorn {

namespace {

// How far past the sides the mask reaches; more than any glyph overhangs its advance.
constexpr double sideSlack = 8;

}  // namespace

ui::View fittedToHeight(ui::View content) {
  return ui::GeometryReader([content](const ui::GeometryProxy& geometry) {
    const ui::Size size = geometry.size;
    const ui::View mask = ui::View(ui::Rectangle()).frame(size.width + 2 * sideSlack, size.height);
    return content
        .frame(ui::FlexibleFrame{.maxWidth = ui::infinity,
                                 .maxHeight = size.height,
                                 .alignment = ui::Alignment::topLeading})
        .mask(mask, ui::Alignment::center);
  });
}

}  // namespace vorn
