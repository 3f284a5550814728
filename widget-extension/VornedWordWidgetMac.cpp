#include "widget-extension/VornedWordWidgetMac.h"

#include <string>

#include "VornKit/widget/VornAppGroup.h"
#include "VornWidgetUI/VornedWordView.h"
#include "platform/widgetkit/HostClock.h"

namespace vorn {

namespace widgetkit = platform::widgetkit;

platform::ui::View widgetContent(const VornedEntry& entry) { return VornedWordView(entry); }

VornedWordWidgetMac::Configuration VornedWordWidgetMac::body() const {
  return Configuration(std::string(kind),
                       VornedProvider(VornAppGroup::current, widgetkit::HostClock::shared()),
                       &widgetContent)
      .configurationDisplayName(platform::ui::LocalizedStringKey(std::string(displayName)))
      .description(platform::ui::LocalizedStringKey(std::string(description)))
      .supportedFamilies(
          {widgetkit::WidgetFamily::systemSmall, widgetkit::WidgetFamily::systemMedium,
           widgetkit::WidgetFamily::systemLarge, widgetkit::WidgetFamily::systemExtraLarge});
}

}  // namespace vorn
