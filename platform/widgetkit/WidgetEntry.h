#pragma once

#include <memory>
#include <utility>

#include "platform/foundation/Date.h"
#include "platform/foundation/JsonWriter.h"
#include "platform/ui/View.h"

namespace platform::widgetkit {

// What a widget may tell the host about one of its entries for the host's JSON answers: the
// fields `writeHostFields(writer, entry)` writes inside the entry's object, found by
// argument-dependent lookup in the entry's namespace. An entry without it shows only its date.
template <class E>
concept HostDescribedEntry = requires(json::Writer& writer, const E& entry) {
  writeHostFields(writer, entry);
};

// One entry of some widget as the host keeps it: its date, the view its widget builds for it and
// its fields for the host's answers. A cheap value to copy; what it holds never changes.
class WidgetEntry {
 public:
  template <class E, class Build>
  WidgetEntry(E entry, Build build)
      : model_(std::make_shared<Model<E, Build>>(std::move(entry), std::move(build))) {}

  Date date() const { return model_->date(); }
  // The widget's view for this entry.
  ui::View view() const { return model_->view(); }
  // The entry's own fields (none unless the entry is HostDescribedEntry).
  void writeFields(json::Writer& writer) const { model_->writeFields(writer); }

 private:
  struct Concept {
    virtual ~Concept() = default;
    virtual Date date() const = 0;
    virtual ui::View view() const = 0;
    virtual void writeFields(json::Writer& writer) const = 0;
  };

  template <class E, class Build>
  struct Model final : Concept {
    Model(E entry, Build build) : entry(std::move(entry)), build(std::move(build)) {}
    Date date() const override { return entry.date(); }
    ui::View view() const override { return build(entry); }
    void writeFields(json::Writer& writer) const override {
      if constexpr (HostDescribedEntry<E>) writeHostFields(writer, entry);
    }
    E entry;
    Build build;
  };

  std::shared_ptr<const Concept> model_;
};

}  // namespace platform::widgetkit
