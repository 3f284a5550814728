#include "VornWidgetUI/DashedBaseline.h"

#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"

namespace vorn {

namespace {

// A horizontal line through the middle of its rectangle from its leading edge, left open so that a
// dash pattern starts there. Our shapes get their rectangle in widget coordinates, so the leading
// edge is minX rather than 0.
struct HLine : ui::Shape<HLine> {
  ui::Path path(const ui::Rect& in) const {
    ui::Path path;
    path.move({in.minX(), in.midY()});
    path.addLine({in.maxX(), in.midY()});
    return path;
  }
};

}  // namespace

ui::View DashedBaseline::body() const {
  const ui::StrokeStyle style{.lineWidth = 1.5,
                              .lineCap = ui::LineCap::butt,
                              .lineJoin = ui::LineJoin::miter,
                              .miterLimit = 10,
                              .dash = {3, 3},
                              .dashPhase = 0};
  return HLine().stroke(color, style).frame(ui::FixedFrame{.height = 1.5});
}

}  // namespace vorn
