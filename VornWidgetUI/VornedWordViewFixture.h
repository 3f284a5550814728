#pragma once

// Test support: entries in each state, and layouts of the widget view per family.

#include <optional>
#include <string>
#include <vector>

#include "VornWidgetUI/VornedEntry.h"
#include "VornWidgetUI/VornedWordView.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Date.h"
#include "platform/ui/FakeTextMeasurer.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Renderer.h"

namespace vorn::testing {

using FocusWord = WidgetSnapshot::FocusWord;

// 2024-05-14 10:00 in Asia/Shanghai; tests set that zone so "today" is fixed.
inline platform::Date morning() { return *platform::parseIso8601("2024-05-14T10:00:00+08:00"); }

inline FocusWord sampleWord() {
  return FocusWord(
      "linger", "/ˈlɪŋɡə/", "/ˈlɪŋɡɚ/", "逗留；徘徊",
      {{"v.", "逗留，徘徊"}, {"v.", "（气味、感觉）久久不散"}},
      {{"The smell of coffee lingered in the kitchen.", "咖啡的香味在厨房里久久不散。"},
       {"She lingered at the door.", "她在门口徘徊。"},
       {"A third example never shown.", "第三个例句。"}});
}

// What the app writes for an ordinary word, the whole gist and each whole example sentence: a gloss
// of two lines and a first example of three in the large family.
inline FocusWord wordWithLongTexts(std::size_t senses = 2) {
  return FocusWord(
      "linger", "/ˈlɪŋɡə/", "/ˈlɪŋɡɚ/", "逗留；徘徊；继续存留；久久不散，迟迟不消失",
      std::vector<FocusWord::Sense>(senses, {"v.", "逗留，徘徊，在某处待得比预期更久而不愿离开"}),
      {{"The smell of freshly brewed coffee lingered in the narrow kitchen long after everyone "
        "had gone to work.",
        "咖啡的香味在厨房里久久不散。"},
       {"She lingered at the door for a long moment, as if there were something more she wanted "
        "to say.",
        "她在门口徘徊了很久。"}});
}

// An entry for `state` with its matching counts: due 3 of 5 (none reviewed), progress 3 left after
// 2, done 0 left, risk 3 left; generated an hour before the entry, or yesterday when `stale`.
inline VornedEntry entryIn(WidgetState state, std::optional<FocusWord> word = sampleWord(),
                           bool stale = false) {
  std::int64_t due = 3, reviewed = 0;
  if (state == WidgetState::progress) reviewed = 2;
  if (state == WidgetState::done) due = 0, reviewed = 5;
  const platform::Date generated = morning() - (stale ? 86400 : 3600);
  return VornedEntry(morning(), WidgetSnapshot(due, 12, reviewed, 5, std::move(word), generated),
                     state);
}

inline ui::Environment environmentFor(ui::WidgetFamily family,
                                      ui::ColorScheme scheme = ui::ColorScheme::light) {
  ui::Environment environment;
  environment.widgetFamily = family;
  environment.colorScheme = scheme;
  return environment;
}

inline ui::Size sizeOf(ui::WidgetFamily family) {
  switch (family) {
    case ui::WidgetFamily::systemMedium: return {364, 170};
    case ui::WidgetFamily::systemLarge: return {364, 382};
    case ui::WidgetFamily::systemExtraLarge: return {748, 382};
    default: return {170, 170};
  }
}

// Laid out with the fake measurer, its lines `lineHeight` em high.
inline ui::LayoutResult fakeLayout(const VornedEntry& entry, ui::WidgetFamily family,
                                   ui::ColorScheme scheme = ui::ColorScheme::light,
                                   double lineHeight = ui::FakeTextMeasurer::lineHeightEm) {
  ui::FakeTextMeasurer measurer(lineHeight);
  return ui::layout(VornedWordView(entry), sizeOf(family), environmentFor(family, scheme),
                    measurer);
}

inline ui::LayoutResult realLayout(const VornedEntry& entry, ui::WidgetFamily family,
                                   ui::ColorScheme scheme = ui::ColorScheme::light) {
  return ui::layoutForRendering(VornedWordView(entry), sizeOf(family),
                                environmentFor(family, scheme));
}

inline const std::vector<ui::WidgetFamily>& widgetFamilies() {
  static const std::vector<ui::WidgetFamily> families{
      ui::WidgetFamily::systemSmall, ui::WidgetFamily::systemMedium, ui::WidgetFamily::systemLarge,
      ui::WidgetFamily::systemExtraLarge};
  return families;
}

}  // namespace vorn::testing
