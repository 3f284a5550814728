#include "VornWidgetUI/Diamond.h"

namespace vorn {

ui::Path Diamond::path(const ui::Rect& in) const {
  ui::Path path;
  path.move({in.midX(), in.minY()});
  path.addLine({in.maxX(), in.midY()});
  path.addLine({in.midX(), in.maxY()});
  path.addLine({in.minX(), in.midY()});
  path.closeSubpath();
  return path;
}

}  // namespace vorn
