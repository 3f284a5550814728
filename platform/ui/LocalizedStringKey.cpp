#include "platform/ui/LocalizedStringKey.h"

namespace platform::ui {

LocalizedStringKey LocalizedStringKey::integer(std::int64_t value) {
  LocalizedStringKey key("%lld");
  key.argument_ = value;
  return key;
}

std::string LocalizedStringKey::resolved() const {
  std::string text = LocalizationTable::shared().lookup(key_).value_or(key_);
  if (argument_) {
    const auto at = text.find("%lld");
    if (at != std::string::npos) text.replace(at, 4, std::to_string(*argument_));
  }
  return text;
}

LocalizationTable& LocalizationTable::shared() {
  static LocalizationTable table;
  return table;
}

void LocalizationTable::set(std::string key, std::string text) {
  entries_[std::move(key)] = std::move(text);
}

void LocalizationTable::clear() { entries_.clear(); }

std::optional<std::string> LocalizationTable::lookup(std::string_view key) const {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

}  // namespace platform::ui
