#include "widget-extension/VornedWordWidgetMac.h"

#include <gtest/gtest.h>

#include "VornKit/widget/VornAppGroup.h"
#include "VornKit/widget/WidgetSnapshotStore.h"
#include "platform/foundation/Date.h"
#include "platform/ui/FakeTextMeasurer.h"
#include "platform/ui/LayoutPass.h"
#include "platform/widgetkit/HostClock.h"
#include "platform/widgetkit/WidgetHostOptions.h"
#include "widget-extension/VornWidgetBundleMac.h"

namespace vorn {
namespace {

namespace widgetkit = platform::widgetkit;
namespace ui = platform::ui;

TEST(VornedWordWidgetMac, ConfigurationValuesExactly) {
  const auto configuration = VornedWordWidgetMac().body();
  EXPECT_EQ(configuration.kind(), "VornedWordWidget");
  EXPECT_EQ(configuration.configurationDisplayName().key(), "vu");
  // The full-width comma U+FF0C and the ideographic full stop U+3002, byte for byte.
  EXPECT_EQ(configuration.description().key(),
            "\xE4\xBB\x8A\xE6\x97\xA5\xE5\xA4\x8D\xE4\xB9\xA0\xE7\x9A\x84\xE5\x8D\x95\xE8\xAF\x8D"
            "\xEF\xBC\x8C"
            "\xE5\xA2\xA8\xE8\x89\xB2\xE9\x9A\x8F\xE8\xBF\x9B\xE5\xBA\xA6\xE5\x8F\x98\xE5\x8C\x96"
            "\xE3\x80\x82");
  EXPECT_EQ(configuration.description().resolved(), "今日复习的单词，墨色随进度变化。");
  EXPECT_EQ(configuration.supportedFamilies(),
            (std::vector<widgetkit::WidgetFamily>{
                widgetkit::WidgetFamily::systemSmall, widgetkit::WidgetFamily::systemMedium,
                widgetkit::WidgetFamily::systemLarge, widgetkit::WidgetFamily::systemExtraLarge}));
  EXPECT_EQ(configuration.provider().store().appGroupID(), VornAppGroup::current);
  EXPECT_EQ(WidgetSnapshotStore::fileName, "widget_snapshot.json");
}

TEST(VornedWordWidgetMac, TheBundleOffersExactlyThisWidget) {
  const auto widgets = VornWidgetBundleMac().body();
  ASSERT_EQ(widgets.size(), 1u);
  EXPECT_EQ(widgets[0].kind(), "VornedWordWidget");
  EXPECT_EQ(widgets[0].configurationDisplayName().resolved(), "vu");
  EXPECT_EQ(widgets[0].supportedFamilies().size(), 4u);
}

TEST(VornedWordWidgetMac, ProviderReadsTheHostsTimeAndContentDrawsEachEntryWithTheTapURL) {
  const platform::Date moment = *platform::parseIso8601("2025-03-14T02:00:00Z");
  const widgetkit::ScopedHostMoment fixed(moment);
  const auto configuration = VornedWordWidgetMac().body();
  const VornedEntry entry = configuration.provider().placeholder(
      widgetkit::contextFor(widgetkit::WidgetFamily::systemSmall));
  EXPECT_EQ(entry.date(), moment);

  ui::FakeTextMeasurer measurer;
  for (const auto family : widgetkit::allWidgetFamilies()) {
    ui::Environment environment;
    environment.widgetFamily = widgetkit::uiFamily(family);
    const auto size = widgetkit::displaySize(family);
    const auto result = ui::LayoutPass(measurer).run(configuration.content(entry),
                                                     {size.width, size.height}, environment);
    EXPECT_EQ(result.widgetURL, "vorn://review/today");
    EXPECT_FALSE(result.texts().empty());
  }
}

}  // namespace
}  // namespace vorn
