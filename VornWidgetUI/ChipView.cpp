#include "VornWidgetUI/ChipView.h"

#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Stacks.h"
#include "platform/ui/Text.h"

namespace vorn {

namespace {

struct ChipColors {
  ui::Color content;
  ui::Color capsule;
};

ChipColors colors(ChipView::Kind kind, const Palette& palette) {
  switch (kind) {
    case ChipView::Kind::good: return {palette.good, palette.good.opacity(0.12)};
    case ChipView::Kind::warn: return {palette.warn, palette.warn.opacity(0.12)};
    case ChipView::Kind::neutral: break;
  }
  return {palette.ink2, palette.paper2};
}

ui::View checkBadge(const Palette& palette) {
  return ui::ZStack(ui::Alignment::center, {ui::Circle().fill(palette.good),
                                            ui::Image::systemName("checkmark")
                                                .font(ui::Font::system(8, ui::Font::Weight::bold))
                                                .foregroundColor(ui::Color::white())})
      .frame(14, 14);
}

}  // namespace

ui::View ChipView::body() const {
  const ChipColors c = colors(kind, palette);
  const ui::View badge = kind == Kind::good ? checkBadge(palette) : ui::View();
  return ui::HStack(ui::VerticalAlignment::center, 5,
                    {badge, ui::Text(text).font(ui::Font::system(11.5, ui::Font::Weight::medium))})
      .foregroundColor(c.content)
      .padding(ui::Edge::horizontal, 10)
      .padding(ui::Edge::vertical, 5)
      .background(ui::Capsule(ui::RoundedCornerStyle::continuous).fill(c.capsule));
}

}  // namespace vorn
