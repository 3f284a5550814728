#include "VornWidgetUI/KickerView.h"

#include "platform/ui/Font.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Stacks.h"
#include "platform/ui/Text.h"

namespace vorn {

ui::View KickerView::body() const {
  const ui::Color color = warn ? palette.warn : palette.accentInk;
  const ui::View rule = ui::Rectangle().fill(color).frame(14, 1).opacity(0.55);
  const ui::View caption =
      ui::Text(text)
          .font(ui::Font::system(10, ui::Font::Weight::medium, ui::Font::Design::monospaced))
          .tracking(1.2)
          .textCase(ui::TextCase::uppercase);
  return ui::HStack(ui::VerticalAlignment::center, 7, {rule, caption})
      .foregroundColor(color)
      .lineLimit(1)
      .minimumScaleFactor(0.6);
}

}  // namespace vorn
