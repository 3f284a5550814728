#pragma once

#include <string_view>

#include "VornWidgetUI/VornedEntry.h"
#include "VornWidgetUI/VornedProvider.h"
#include "platform/ui/View.h"
#include "platform/widgetkit/StaticConfiguration.h"
#include "widget-extension/VornedEntryHostFields.h"

namespace vorn {

// The content builder: the word view made from a copy of the entry.
platform::ui::View widgetContent(const VornedEntry& entry);

// The extension's one widget: the day's review word, in ink that follows the day's progress.
struct VornedWordWidgetMac {
  // The identifier the host files the widget under.
  static constexpr std::string_view kind = "VornedWordWidget";
  // Gallery texts; both are localisable keys, shown as they stand without a translation.
  static constexpr std::string_view displayName = "vu";
  static constexpr std::string_view description = "今日复习的单词，墨色随进度变化。";

  using Content = platform::ui::View (*)(const VornedEntry&);
  using Configuration = platform::widgetkit::StaticConfiguration<VornedProvider, Content>;

  // The static configuration: the kind, a fresh provider on the snapshot file of the current app
  // group (reading the time the host gives), the content builder, then the display name, the
  // description and the four families, small to extra large.
  Configuration body() const;
};

}  // namespace vorn
