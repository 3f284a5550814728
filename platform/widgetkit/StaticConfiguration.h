#pragma once

#include <concepts>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/ui/LocalizedStringKey.h"
#include "platform/ui/View.h"
#include "platform/widgetkit/TimelineProvider.h"
#include "platform/widgetkit/WidgetFamily.h"

namespace platform::widgetkit {

// A content builder: turns one entry of the provider into the view the host draws for it.
template <class C, class E>
concept WidgetContent = std::copy_constructible<C> && requires(const C& content, const E& entry) {
  { content(entry) } -> std::convertible_to<ui::View>;
};

// A widget with no settings of its own: the kind the host files it under, the provider of its
// timeline and the builder of its views, with the modifiers the host reads for its gallery.
// A value: each modifier gives a changed copy. Until set, the display name and the description are
// empty and every family is supported.
template <TimelineProvider P, WidgetContent<typename P::Entry> C>
class StaticConfiguration {
 public:
  using Provider = P;
  using Entry = typename P::Entry;

  StaticConfiguration(std::string kind, P provider, C content)
      : kind_(std::move(kind)), provider_(std::move(provider)), content_(std::move(content)) {}

  const std::string& kind() const { return kind_; }
  const P& provider() const { return provider_; }
  // The view for `entry`, built from a copy of it.
  ui::View content(const Entry& entry) const { return ui::View(content_(Entry(entry))); }

  const ui::LocalizedStringKey& configurationDisplayName() const { return displayName_; }
  const ui::LocalizedStringKey& description() const { return description_; }
  const std::vector<WidgetFamily>& supportedFamilies() const { return families_; }

  StaticConfiguration configurationDisplayName(ui::LocalizedStringKey name) const {
    StaticConfiguration copy = *this;
    copy.displayName_ = std::move(name);
    return copy;
  }
  StaticConfiguration description(ui::LocalizedStringKey text) const {
    StaticConfiguration copy = *this;
    copy.description_ = std::move(text);
    return copy;
  }
  StaticConfiguration supportedFamilies(std::vector<WidgetFamily> families) const {
    StaticConfiguration copy = *this;
    copy.families_ = std::move(families);
    return copy;
  }

 private:
  std::string kind_;
  P provider_;
  C content_;
  ui::LocalizedStringKey displayName_{""};
  ui::LocalizedStringKey description_{""};
  std::vector<WidgetFamily> families_{allWidgetFamilies().begin(), allWidgetFamilies().end()};
};

}  // namespace platform::widgetkit
