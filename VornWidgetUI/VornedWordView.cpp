#include "VornWidgetUI/VornedWordView.h"

#include "VornWidgetUI/DashedBaseline.h"
#include "VornWidgetUI/InkWordView.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/InvisibleText.h"
#include "platform/ui/RadialGradient.h"
#include "platform/ui/Readers.h"
#include "platform/ui/Stacks.h"

namespace vorn {

namespace {

constexpr std::string_view tapURL = "vorn://review/today";

}  // namespace

ui::View VornedWordView::body() const {
  const VornedEntry entry = entry_;
  return ui::EnvironmentReader([entry](const ui::Environment& environment) {
    return VornedWordView(entry, environment.widgetFamily, environment.colorScheme).content();
  });
}

ui::View VornedWordView::content() const {
  const Palette& palette = scheme_ == ui::ColorScheme::dark ? Palette::dark() : Palette::light();
  return familyLayout(palette)
      .containerBackground(containerBackgroundContent(palette), ui::Alignment::center)
      .widgetURL(std::string(tapURL));
}

ui::View VornedWordView::familyLayout(const Palette& palette) const {
  switch (family_) {
    case ui::WidgetFamily::systemMedium: return mediumLayout(palette);
    case ui::WidgetFamily::systemLarge: return largeLayout(palette);
    case ui::WidgetFamily::systemExtraLarge: return extraLargeLayout(palette);
    default: return smallLayout(palette);
  }
}

ui::View VornedWordView::containerBackgroundContent(const Palette& palette) const {
  return ui::View(palette.paper).overlay(backgroundGlow(), ui::Alignment::topLeading);
}

ui::View VornedWordView::backgroundGlow() const {
  const ui::Color glow = scheme_ == ui::ColorScheme::dark ? colorFromHex("#FFEED2").opacity(0.06)
                                                          : colorFromHex("#D6C4A8").opacity(0.22);
  // The outer stop keeps the glow's own colour at no opacity, so blending towards it never darkens.
  return ui::RadialGradient(std::vector<ui::GradientStop>{{glow, 0}, {glow.opacity(0), 1}},
                            ui::UnitPoint{0.18, -0.1}, 0, 220)
      .tag("glow");
}

ui::View VornedWordView::inkWord(const Palette& palette) const {
  const std::string word = entry_.focusText();
  const WidgetState state = entry_.displayState();
  // Sized by the characters a reader sees: one that draws nothing is not one of them.
  const double size = wordFontSize(ui::visibleGraphemeCount(word), family_);
  return ui::VStack(
             ui::HorizontalAlignment::leading, 6,
             {ui::View(InkWordView(word, size, state.fill(), state == WidgetState::risk, palette))
                  .tag("word"),
              ui::View(DashedBaseline(palette.line)).tag("baseline")})
      .tag("inkWord");
}

ui::View VornedWordView::statusIcon(const Palette& palette) const {
  if (entry_.isStale()) return ui::EmptyView();
  switch (entry_.state().value()) {
    case WidgetState::risk:
      return ui::Image::systemName("exclamationmark.triangle.fill")
          .font(ui::Font::system(14))
          .foregroundColor(palette.warn)
          .tag("warningIcon");
    case WidgetState::done:
      return ui::Image::systemName("checkmark")
          .font(ui::Font::system(15, ui::Font::Weight::semibold))
          .foregroundColor(palette.good)
          .tag("doneIcon");
    case WidgetState::due:
    case WidgetState::progress: break;
  }
  return ui::EmptyView();
}

ui::Text VornedWordView::ipaLine(std::string_view label, const std::optional<std::string>& ipa,
                                 const Palette& palette) const {
  return ui::Text(std::string(label) + " ").foregroundColor(palette.muted) +
         ui::Text(ipa.value_or("—")).foregroundColor(palette.ink2);
}

ui::Text VornedWordView::glossText() const {
  const auto& focus = entry_.snapshot().focusWord;
  return ui::Text(focus ? focus->gloss : std::string());
}

}  // namespace vorn
