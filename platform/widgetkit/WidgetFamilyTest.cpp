#include "platform/widgetkit/WidgetFamily.h"

#include <gtest/gtest.h>

#include "platform/widgetkit/Timeline.h"
#include "platform/widgetkit/TimelineProviderContext.h"
#include "platform/widgetkit/TimelineReloadPolicy.h"

namespace platform::widgetkit {
namespace {

TEST(WidgetFamily, SizesAndNamesOfEveryFamily) {
  const struct {
    WidgetFamily family;
    const char* name;
    DisplaySize size;
  } cases[] = {{WidgetFamily::systemSmall, "systemSmall", {170, 170}},
               {WidgetFamily::systemMedium, "systemMedium", {364, 170}},
               {WidgetFamily::systemLarge, "systemLarge", {364, 382}},
               {WidgetFamily::systemExtraLarge, "systemExtraLarge", {748, 382}}};
  ASSERT_EQ(allWidgetFamilies().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(allWidgetFamilies()[i], cases[i].family);
    EXPECT_EQ(widgetFamilyName(cases[i].family), cases[i].name);
    EXPECT_EQ(widgetFamilyNamed(cases[i].name), cases[i].family);
    EXPECT_EQ(displaySize(cases[i].family), cases[i].size);
    EXPECT_EQ(contextFor(cases[i].family).displaySize, cases[i].size);
  }
  EXPECT_EQ(widgetFamilyNamed("small"), std::nullopt);
  EXPECT_EQ(widgetFamilyNamed("SystemSmall"), std::nullopt);
}

TEST(TimelineReloadPolicy, OnlyAfterCarriesADate) {
  EXPECT_EQ(TimelineReloadPolicy::after(Date{5}).kind(), TimelineReloadPolicy::Kind::after);
  EXPECT_EQ(TimelineReloadPolicy::after(Date{5}).date(), Date{5});
  EXPECT_EQ(TimelineReloadPolicy::atEnd().date(), std::nullopt);
  EXPECT_EQ(TimelineReloadPolicy::never().date(), std::nullopt);
  EXPECT_NE(TimelineReloadPolicy::after(Date{5}), TimelineReloadPolicy::after(Date{6}));
  EXPECT_NE(TimelineReloadPolicy::atEnd(), TimelineReloadPolicy::never());
}

}  // namespace
}  // namespace platform::widgetkit
