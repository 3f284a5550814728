#include "VornWidgetUI/StreakView.h"

#include "VornWidgetUI/Diamond.h"
#include "platform/ui/Font.h"
#include "platform/ui/LocalizedStringKey.h"
#include "platform/ui/Stacks.h"
#include "platform/ui/Text.h"

namespace vorn {

ui::View StreakView::body() const {
  // Stroked on the outline itself, so half of the open mark's line lies outside its 7-point frame.
  const ui::View mark =
      filled ? Diamond().fill(palette.accent)
             : Diamond().stroke(palette.faint, ui::StrokeStyle{.lineWidth = 1.5,
                                                               .lineCap = ui::LineCap::butt,
                                                               .lineJoin = ui::LineJoin::miter,
                                                               .miterLimit = 10});
  const ui::Font wordFont = ui::Font::system(12.5);
  const ui::View count =
      ui::Text(ui::LocalizedStringKey::integer(days))
          .font(ui::Font::system(15, ui::Font::Weight::semibold, ui::Font::Design::serif))
          .monospacedDigit()
          .foregroundColor(palette.accentInk);
  return ui::HStack(
      ui::VerticalAlignment::center, 7,
      {mark.frame(7, 7),
       ui::HStack(
           ui::VerticalAlignment::center, 3,
           {ui::Text(ui::LocalizedStringKey("连续")).font(wordFont).foregroundColor(palette.ink2),
            count,
            ui::Text(ui::LocalizedStringKey("天")).font(wordFont).foregroundColor(palette.ink2)})});
}

}  // namespace vorn
