#include "VornWidgetUI/VornedWordView.h"
#include "platform/ui/Font.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Stacks.h"

namespace vorn {

// Status row; the word, its pronunciations, the gloss and the first example; a rule; the foot row.
// When the texts need more height than the widget has, the stack takes lines from the example and
// then the gloss, so the spacer keeps its minimum and the rule its place; whatever would still
// reach past the padding (no real word gets there) is left out whole rather than cut.
ui::View VornedWordView::largeLayout(const Palette& palette) const {
  const auto& focus = entry_.snapshot().focusWord;
  const ui::Font serif13 = ui::Font::system(13, ui::Font::Weight::regular, ui::Font::Design::serif);
  const ui::Font serif20 = ui::Font::system(20, ui::Font::Weight::regular, ui::Font::Design::serif);
  const ui::Font serif15 = ui::Font::system(15, ui::Font::Weight::regular, ui::Font::Design::serif);

  ui::View example;
  if (focus && !focus->examples.empty()) {
    example = ui::Text(focus->examples.front().en)
                  .font(serif15.italic())
                  .foregroundColor(palette.ink2)
                  .lineLimit(3)
                  .tag("example")
                  .padding(ui::Edge::top, 12);
  }
  return ui::VStack(ui::HorizontalAlignment::leading, 0,
                    {statusRow(palette), inkWord(palette).padding(ui::Edge::top, 18),
                     ui::HStack(ui::VerticalAlignment::center, 16, {ipaLines(palette)})
                         .font(serif13)
                         .padding(ui::Edge::top, 10)
                         .lineLimit(1),
                     glossText()
                         .font(serif20)
                         .foregroundColor(palette.ink)
                         .lineLimit(2)
                         .tag("gloss")
                         .padding(ui::Edge::top, 14),
                     example, ui::Spacer(12),
                     ui::Rectangle()
                         .fill(palette.line)
                         .frame(ui::FixedFrame{.height = 1})
                         .tag("footRule")
                         .padding(ui::Edge::bottom, 12),
                     footRow(palette)})
      .hidingOverflow()
      .padding(20)
      .frame(ui::FlexibleFrame{.maxWidth = ui::infinity,
                               .maxHeight = ui::infinity,
                               .alignment = ui::Alignment::topLeading});
}

}  // namespace vorn
