#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/LocalizedStringKey.h"
#include "platform/widgetkit/StaticConfiguration.h"
#include "platform/widgetkit/Timeline.h"
#include "platform/widgetkit/TimelineProviderContext.h"
#include "platform/widgetkit/WidgetEntry.h"
#include "platform/widgetkit/WidgetFamily.h"

namespace platform::widgetkit {

// A provider that broke the host's contract: it answered a request with no completion call or
// with more than one.
class ProviderContractError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Any widget's configuration as the host reads it: what the gallery shows and the three requests,
// with the widget's entries kept as WidgetEntry values. Made from a StaticConfiguration
// (implicitly, so a bundle lists its widgets' bodies). A cheap value to copy; it never changes.
class WidgetConfiguration {
 public:
  template <class P, class C>
  WidgetConfiguration(StaticConfiguration<P, C> configuration)  // NOLINT: implicit by design
      : kind_(configuration.kind()),
        displayName_(configuration.configurationDisplayName()),
        description_(configuration.description()),
        families_(configuration.supportedFamilies()),
        requests_(std::make_shared<Requests<P, C>>(std::move(configuration))) {}

  const std::string& kind() const { return kind_; }
  const ui::LocalizedStringKey& configurationDisplayName() const { return displayName_; }
  const ui::LocalizedStringKey& description() const { return description_; }
  const std::vector<WidgetFamily>& supportedFamilies() const { return families_; }
  bool supports(WidgetFamily family) const;

  WidgetEntry placeholder(const TimelineProviderContext& context) const {
    return requests_->placeholder(context);
  }
  // Both throw ProviderContractError unless the provider called its completion exactly once
  // before returning.
  WidgetEntry snapshot(const TimelineProviderContext& context) const {
    return requests_->snapshot(context);
  }
  Timeline<WidgetEntry> timeline(const TimelineProviderContext& context) const {
    return requests_->timeline(context);
  }

 private:
  struct RequestsConcept {
    virtual ~RequestsConcept() = default;
    virtual WidgetEntry placeholder(const TimelineProviderContext& context) const = 0;
    virtual WidgetEntry snapshot(const TimelineProviderContext& context) const = 0;
    virtual Timeline<WidgetEntry> timeline(const TimelineProviderContext& context) const = 0;
  };

  template <class P, class C>
  struct Requests final : RequestsConcept {
    using Entry = typename P::Entry;
    // Entries keep the configuration alive for their views.
    struct Build {
      std::shared_ptr<const StaticConfiguration<P, C>> configuration;
      ui::View operator()(const Entry& entry) const { return configuration->content(entry); }
    };

    explicit Requests(StaticConfiguration<P, C> configuration)
        : configuration(
              std::make_shared<const StaticConfiguration<P, C>>(std::move(configuration))) {}

    WidgetEntry wrap(Entry entry) const {
      return WidgetEntry(std::move(entry), Build{configuration});
    }

    WidgetEntry placeholder(const TimelineProviderContext& context) const override {
      return wrap(configuration->provider().placeholder(context));
    }

    WidgetEntry snapshot(const TimelineProviderContext& context) const override {
      std::vector<Entry> answers;
      configuration->provider().getSnapshot(
          context, [&answers](Entry entry) { answers.push_back(std::move(entry)); });
      requireOneAnswer(answers.size(), "snapshot");
      return wrap(std::move(answers.front()));
    }

    Timeline<WidgetEntry> timeline(const TimelineProviderContext& context) const override {
      std::vector<Timeline<Entry>> answers;
      configuration->provider().getTimeline(context, [&answers](Timeline<Entry> timeline) {
        answers.push_back(std::move(timeline));
      });
      requireOneAnswer(answers.size(), "timeline");
      std::vector<WidgetEntry> entries;
      entries.reserve(answers.front().entries.size());
      for (auto& entry : answers.front().entries) entries.push_back(wrap(std::move(entry)));
      return Timeline<WidgetEntry>(std::move(entries), answers.front().policy);
    }

    std::shared_ptr<const StaticConfiguration<P, C>> configuration;
  };

  static void requireOneAnswer(std::size_t calls, const char* request);

  std::string kind_;
  ui::LocalizedStringKey displayName_;
  ui::LocalizedStringKey description_;
  std::vector<WidgetFamily> families_;
  std::shared_ptr<const RequestsConcept> requests_;
};

}  // namespace platform::widgetkit
