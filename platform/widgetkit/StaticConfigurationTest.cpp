#include "platform/widgetkit/StaticConfiguration.h"

#include <gtest/gtest.h>

#include "platform/widgetkit/FakeWidget.h"
#include "platform/widgetkit/HostClock.h"
#include "platform/widgetkit/WidgetBundle.h"
#include "platform/widgetkit/WidgetConfiguration.h"

namespace platform::widgetkit {
namespace {

using testing::FakeConfiguration;
using testing::FakeEntry;
using testing::FakeProvider;

TEST(StaticConfiguration, DefaultsThenModifiersGiveChangedCopies) {
  const FakeConfiguration plain("Plain", FakeProvider{}, &testing::fakeContent);
  EXPECT_EQ(plain.kind(), "Plain");
  EXPECT_EQ(plain.configurationDisplayName().key(), "");
  EXPECT_EQ(plain.description().key(), "");
  EXPECT_EQ(plain.supportedFamilies(),
            std::vector<WidgetFamily>(allWidgetFamilies().begin(), allWidgetFamilies().end()));

  const auto named = plain.configurationDisplayName(ui::LocalizedStringKey("Name"))
                         .description(ui::LocalizedStringKey("Text"))
                         .supportedFamilies({WidgetFamily::systemMedium});
  EXPECT_EQ(named.configurationDisplayName().key(), "Name");
  EXPECT_EQ(named.description().key(), "Text");
  EXPECT_EQ(named.supportedFamilies(), std::vector<WidgetFamily>{WidgetFamily::systemMedium});
  EXPECT_EQ(plain.configurationDisplayName().key(), "");  // the original is untouched
}

TEST(WidgetConfiguration, KeepsTheGalleryValuesAndWrapsEveryRequest) {
  const ScopedHostMoment moment(Date{1000});
  const WidgetConfiguration widget = testing::fakeConfiguration();
  EXPECT_EQ(widget.kind(), "FakeWidget");
  EXPECT_EQ(widget.configurationDisplayName().resolved(), "Fake");
  EXPECT_TRUE(widget.supports(WidgetFamily::systemLarge));
  EXPECT_FALSE(widget.supports(WidgetFamily::systemMedium));

  EXPECT_EQ(widget.placeholder(contextFor(WidgetFamily::systemSmall)).date(), Date{1000});
  EXPECT_EQ(widget.snapshot(contextFor(WidgetFamily::systemSmall)).date(), Date{1000});
  const auto timeline = widget.timeline(contextFor(WidgetFamily::systemSmall));
  ASSERT_EQ(timeline.entries.size(), 2u);
  EXPECT_EQ(timeline.entries[1].date(), Date{4600});
  EXPECT_EQ(timeline.policy, TimelineReloadPolicy::after(Date{8200}));

  json::Writer writer(json::DateForm::secondsSince2001);
  writer.beginObject();
  timeline.entries[1].writeFields(writer);
  writer.endObject();
  EXPECT_EQ(writer.text(), R"({"count":2})");
  EXPECT_FALSE(timeline.entries[1].view().isEmpty());
}

TEST(WidgetConfiguration, RefusesAnswersThatAreNotExactlyOneCompletionCall) {
  for (const int calls : {0, 2}) {
    const WidgetConfiguration widget = testing::fakeConfiguration("FakeWidget", calls);
    EXPECT_THROW(widget.snapshot(contextFor(WidgetFamily::systemSmall)), ProviderContractError)
        << calls;
    EXPECT_THROW(widget.timeline(contextFor(WidgetFamily::systemSmall)), ProviderContractError)
        << calls;
  }
}

struct FirstWidget {
  FakeConfiguration body() const { return testing::fakeConfiguration("First"); }
};
struct SecondWidget {
  FakeConfiguration body() const { return testing::fakeConfiguration("Second"); }
};

TEST(WidgetBundle, ListsItsWidgetsInOrder) {
  const auto widgets = bundleBody(FirstWidget{}, SecondWidget{});
  ASSERT_EQ(widgets.size(), 2u);
  EXPECT_EQ(widgets[0].kind(), "First");
  EXPECT_EQ(widgets[1].kind(), "Second");
}

TEST(HostClock, FollowsTheSystemClockUnlessAMomentIsFixed) {
  const Date before = SystemClock::shared().now();
  EXPECT_GE(HostClock::shared().now(), before);
  {
    const ScopedHostMoment outer(Date{5});
    {
      const ScopedHostMoment inner(Date{7});
      EXPECT_EQ(HostClock::shared().now(), Date{7});
    }
    EXPECT_EQ(HostClock::shared().now(), Date{5});
  }
  EXPECT_EQ(HostClock::shared().fixedMoment(), std::nullopt);
}

}  // namespace
}  // namespace platform::widgetkit
