#include "VornWidgetUI/Palette.h"

#include "platform/foundation/Text.h"

namespace vorn {

ui::Color colorFromHex(std::string_view hex) {
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  const std::uint64_t value = platform::text::scanHexInt64(hex).value_or(0);
  const auto component = [value](int shift) {
    return static_cast<double>((value >> shift) & 0xFF) / 255;
  };
  return ui::Color(component(16), component(8), component(0), 1);
}

const Palette& Palette::light() {
  static const Palette palette{
      colorFromHex("#fbfaf6"), colorFromHex("#f6f4ec"), colorFromHex("#25221c"),
      colorFromHex("#5c574d"), colorFromHex("#938d80"), colorFromHex("#b7b1a4"),
      colorFromHex("#ece9e1"), colorFromHex("#f3f1ea"), colorFromHex("#BC6A43"),
      colorFromHex("#8A4E30"), colorFromHex("#3B9A6D"), colorFromHex("#C8553A"),
  };
  return palette;
}

const Palette& Palette::dark() {
  static const Palette palette{
      colorFromHex("#1b1916"), colorFromHex("#24211c"), colorFromHex("#efe9df"),
      colorFromHex("#c2b9a8"), colorFromHex("#8d8474"), colorFromHex("#6c6457"),
      colorFromHex("#34302a"), colorFromHex("#2b2823"), colorFromHex("#BC6A43"),
      colorFromHex("#CE8C5F"), colorFromHex("#3B9A6D"), colorFromHex("#C8553A"),
  };
  return palette;
}

}  // namespace vorn
