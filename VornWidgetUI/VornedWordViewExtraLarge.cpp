#include "VornWidgetUI/VornedWordView.h"
#include "platform/ui/Font.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Stacks.h"
#include "platform/widgetkit/WidgetFamily.h"

namespace vorn {

namespace {

constexpr std::size_t shownExamples = 2;
constexpr double laterRowPadding = 8;

}  // namespace

// Two equal columns: the word with its status, pronunciations and streak on the left; the senses
// (or the gloss) and up to two examples on the right, behind a rule 14 points before the text. In
// the right column every sense that can be seen gets a row; when they need more height than there
// is, the texts lowest in the column give up lines first, and rows that still do not fit even on
// one line each are left out whole instead of being cut at the bottom edge of the content.
ui::View VornedWordView::extraLargeLayout(const Palette& palette) const {
  const auto& focus = entry_.snapshot().focusWord;
  const ui::View left =
      ui::VStack(
          ui::HorizontalAlignment::leading, 0,
          {statusRow(palette), ui::Spacer(12), inkWord(palette),
           ui::HStack(ui::VerticalAlignment::center, 18, {ipaLines(palette)})
               .font(ui::Font::system(14, ui::Font::Weight::regular, ui::Font::Design::serif))
               .padding(ui::Edge::top, 12)
               .lineLimit(1),
           ui::Spacer(12), footRow(palette)})
          .frame(ui::FlexibleFrame{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading})
          .tag("leftColumn");

  std::vector<ui::View> rows;
  if (focus && !focus->senses.empty()) {
    // The column lays out only the rows that begin within it, but building a row costs too: past
    // those that can begin within the widget's height (each row after the first begins at least
    // its top padding below the one before) none is built.
    const double height =
        platform::widgetkit::displaySize(platform::widgetkit::WidgetFamily::systemExtraLarge)
            .height;
    const auto seen = static_cast<std::size_t>(height / laterRowPadding) + 1;
    for (std::size_t i = 0; i < focus->senses.size() && i < seen; ++i)
      rows.push_back(senseRow(i, focus->senses[i], palette));
  } else {
    rows.push_back(
        glossText()
            .font(ui::Font::system(21, ui::Font::Weight::regular, ui::Font::Design::serif))
            .foregroundColor(palette.ink)
            .lineLimit(2)
            .tag("gloss"));
  }
  if (focus) {
    for (std::size_t i = 0; i < focus->examples.size() && i < shownExamples; ++i) {
      rows.push_back(exampleRow(i, focus->examples[i], palette));
    }
  }
  rows.push_back(ui::Spacer(0));
  const ui::View right =
      ui::VStack(ui::HorizontalAlignment::leading, 0, std::move(rows))
          .hidingOverflow()
          .frame(ui::FlexibleFrame{.maxWidth = ui::infinity, .alignment = ui::Alignment::leading})
          .tag("rightColumn")
          .padding(ui::Edge::leading, 14)
          .overlay(ui::Rectangle()
                       .fill(palette.line)
                       .frame(ui::FixedFrame{.width = 1})
                       .tag("columnRule"),
                   ui::Alignment::leading);

  return ui::HStack(ui::VerticalAlignment::top, 28, {left, right})
      .padding(24)
      .frame(ui::FlexibleFrame{.maxWidth = ui::infinity,
                               .maxHeight = ui::infinity,
                               .alignment = ui::Alignment::topLeading});
}

ui::View VornedWordView::senseRow(std::size_t position,
                                  const WidgetSnapshot::FocusWord::Sense& sense,
                                  const Palette& palette) const {
  return ui::HStack(
             ui::VerticalAlignment::firstTextBaseline, 8,
             {ui::Text(sense.pos)
                  .font(
                      ui::Font::system(11, ui::Font::Weight::medium, ui::Font::Design::monospaced))
                  .foregroundColor(palette.muted)
                  .tag("pos"),
              ui::Text(sense.zh)
                  .font(ui::Font::system(19, ui::Font::Weight::regular, ui::Font::Design::serif))
                  .foregroundColor(palette.ink)
                  .lineLimit(2)
                  .tag("zh")})
      .tag("sense" + std::to_string(position))
      .padding(ui::Edge::top, position == 0 ? 0 : laterRowPadding);
}

ui::View VornedWordView::exampleRow(std::size_t position,
                                    const WidgetSnapshot::FocusWord::Example& example,
                                    const Palette& palette) const {
  return ui::VStack(
             ui::HorizontalAlignment::leading, 3,
             {ui::Text(example.en)
                  .font(ui::Font::system(15, ui::Font::Weight::regular, ui::Font::Design::serif)
                            .italic())
                  .foregroundColor(palette.ink2)
                  .lineLimit(2),
              ui::Text(example.zh)
                  .font(ui::Font::system(12.5))
                  .foregroundColor(palette.muted)
                  .lineLimit(1)})
      .tag("example" + std::to_string(position))
      .padding(ui::Edge::top, position == 0 ? 16 : 10);
}

}  // namespace vorn
