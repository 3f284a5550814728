#include "VornWidgetUI/KickerView.h"
#include "VornWidgetUI/StreakView.h"
#include "VornWidgetUI/VornedWordView.h"
#include "platform/ui/Font.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Stacks.h"

namespace vorn {

// The word on the left; on the right a narrow column with the American pronunciation, the gloss
// and the streak, behind a hairline rule along its leading edge.
ui::View VornedWordView::mediumLayout(const Palette& palette) const {
  const auto& focus = entry_.snapshot().focusWord;
  const ui::View left =
      ui::VStack(ui::HorizontalAlignment::leading, 0,
                 {ui::View(KickerView(entry_.kickerText(), displays(WidgetState::risk), palette))
                      .tag("kicker"),
                  ui::Spacer(0), inkWord(palette), ui::Spacer(0)})
          .frame(ui::FlexibleFrame{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading})
          .tag("leftColumn");

  const ui::Font serif13 = ui::Font::system(13, ui::Font::Weight::regular, ui::Font::Design::serif);
  const ui::Font serif17 = ui::Font::system(17, ui::Font::Weight::regular, ui::Font::Design::serif);
  const ui::View right =
      ui::VStack(
          ui::HorizontalAlignment::leading, 0,
          {ipaLine("美", focus ? focus->ipaUs : std::nullopt, palette)
               .font(serif13)
               .lineLimit(1)
               .tag("ipaUs"),
           glossText()
               .font(serif17)
               .foregroundColor(palette.ink)
               .lineLimit(2)
               .tag("gloss")
               .padding(ui::Edge::top, 8),
           ui::Spacer(0),
           ui::View(StreakView(entry_.snapshot().streakDays, displays(WidgetState::done), palette))
               .tag("streak")})
          .frame(ui::FixedFrame{.width = 116, .alignment = ui::Alignment::leading})
          .tag("rightColumn")
          .overlay(ui::Rectangle()
                       .fill(palette.line)
                       .frame(ui::FixedFrame{.width = 1})
                       .tag("columnRule"),
                   ui::Alignment::leading)
          .padding(ui::Edge::leading, 14);

  return ui::HStack(ui::VerticalAlignment::center, 18, {left, right})
      .padding(16)
      .frame(ui::FlexibleFrame{
          .maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = ui::Alignment::center});
}

}  // namespace vorn
