// The widget's views laid out from a fuzzed snapshot (its file's JSON) in every family and
// colour scheme with the deterministic text measurer: no frame may come out non-finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "VornKit/widget/WidgetSnapshot.h"
#include "VornKit/widget/WidgetState.h"
#include "VornWidgetUI/VornedEntry.h"
#include "VornWidgetUI/VornedProvider.h"
#include "VornWidgetUI/VornedWordViewFixture.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Json.h"
#include "platform/ui/Layout.h"

namespace ui = platform::ui;

namespace {

bool finite(const ui::Rect& rect) {
  return std::isfinite(rect.origin.x) && std::isfinite(rect.origin.y) &&
         std::isfinite(rect.size.width) && std::isfinite(rect.size.height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const platform::ScopedCurrentTimeZone zone("Asia/Shanghai");
  std::optional<vorn::WidgetSnapshot> snapshot;
  try {
    snapshot.emplace(platform::json::decode<vorn::WidgetSnapshot>(
        vorn::fuzz::bytes(data, size), platform::json::DateForm::secondsSince2001));
  } catch (const platform::json::DecodingError&) {
    return 0;
  }
  // Shown at the moment it was made, so it is today's whatever its date.
  const platform::Date at = snapshot->generatedAt;
  const auto state = vorn::WidgetState::derive(*snapshot, at, platform::Calendar::current(),
                                               vorn::VornedProvider::riskHour);
  const vorn::VornedEntry entry(at, *snapshot, state);

  for (const auto family : vorn::testing::widgetFamilies()) {
    for (const auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
      vorn::testing::fakeLayout(entry, family, scheme)
          .root.forEach([](const ui::DisplayNode& node) {
            vorn::fuzz::check(finite(node.frame), "every frame is finite");
          });
    }
  }
  return 0;
}
