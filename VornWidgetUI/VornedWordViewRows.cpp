// The rows the large and extra-large layouts share: status at the top, pronunciations, foot.

#include "VornWidgetUI/ChipView.h"
#include "VornWidgetUI/KickerView.h"
#include "VornWidgetUI/StreakView.h"
#include "VornWidgetUI/VornedWordView.h"
#include "platform/ui/Stacks.h"

namespace vorn {

ui::View VornedWordView::statusRow(const Palette& palette) const {
  const ui::View trailing =
      displays(WidgetState::done)
          ? ui::View(ChipView("已掌握一遍", ChipView::Kind::good, palette)).tag("statusChip")
          : statusIcon(palette);
  return ui::HStack(ui::VerticalAlignment::top,
                    {ui::View(KickerView(entry_.kickerText(), displays(WidgetState::risk), palette))
                         .tag("kicker"),
                     ui::Spacer(6), trailing});
}

ui::View VornedWordView::ipaLines(const Palette& palette) const {
  const auto& focus = entry_.snapshot().focusWord;
  return ui::Group({ipaLine("英", focus ? focus->ipaUk : std::nullopt, palette).tag("ipaUk"),
                    ipaLine("美", focus ? focus->ipaUs : std::nullopt, palette).tag("ipaUs")});
}

ui::View VornedWordView::footRow(const Palette& palette) const {
  const auto chipText = entry_.footChipText();
  const ui::View chip =
      chipText ? ui::View(ChipView(*chipText, ChipView::Kind::neutral, palette)).tag("footChip")
               : ui::View();
  return ui::HStack(ui::VerticalAlignment::center,
                    {ui::View(StreakView(entry_.snapshot().streakDays, displays(WidgetState::done),
                                         palette))
                         .tag("streak"),
                     ui::Spacer(8), chip})
      .tag("footRow");
}

}  // namespace vorn
