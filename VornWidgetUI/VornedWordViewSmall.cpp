#include "VornWidgetUI/KickerView.h"
#include "VornWidgetUI/StreakView.h"
#include "VornWidgetUI/VornedWordView.h"
#include "platform/ui/Stacks.h"

namespace vorn {

ui::View VornedWordView::smallLayout(const Palette& palette) const {
  return ui::VStack(ui::HorizontalAlignment::leading, 0, {smallContent(palette)})
      .padding(16)
      .frame(ui::FlexibleFrame{.maxWidth = ui::infinity,
                               .maxHeight = ui::infinity,
                               .alignment = ui::Alignment::leading});
}

// The word sits halfway between the status line and the streak.
ui::View VornedWordView::smallContent(const Palette& palette) const {
  return ui::Group(
      {kickerRow(palette), ui::Spacer(0), inkWord(palette), ui::Spacer(0),
       ui::View(StreakView(entry_.snapshot().streakDays, displays(WidgetState::done), palette))
           .tag("streak")});
}

ui::View VornedWordView::kickerRow(const Palette& palette) const {
  return ui::HStack(ui::VerticalAlignment::top,
                    {ui::View(KickerView(entry_.kickerText(), displays(WidgetState::risk), palette))
                         .tag("kicker"),
                     ui::Spacer(4), statusIcon(palette)});
}

}  // namespace vorn
