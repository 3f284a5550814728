#include "platform/ui/Layout.h"

#include "platform/ui/LayoutPass.h"

namespace platform::ui {

LayoutResult layout(const View& root, Size size, const Environment& environment,
                    TextMeasurer& measurer) {
  LayoutPass pass(measurer);
  return pass.run(root, size, environment);
}

}  // namespace platform::ui
