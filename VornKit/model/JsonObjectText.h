#pragma once

// Test support: a JSON object kept as ordered key/value texts, so that a test can take a valid
// row, change one key (remove it, null it, give it a wrong type) and write it out again.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::testing {

class JsonObjectText {
 public:
  JsonObjectText(std::initializer_list<std::pair<std::string, std::string>> entries)
      : entries_(entries) {}

  // Replaces the value text of `key`, or appends the key when it is not there.
  JsonObjectText with(std::string_view key, std::string valueText) const {
    JsonObjectText copy = *this;
    for (auto& [k, v] : copy.entries_) {
      if (k == key) {
        v = std::move(valueText);
        return copy;
      }
    }
    copy.entries_.emplace_back(std::string(key), std::move(valueText));
    return copy;
  }

  JsonObjectText without(std::string_view key) const {
    JsonObjectText copy = *this;
    std::erase_if(copy.entries_, [&](const auto& entry) { return entry.first == key; });
    return copy;
  }

  std::string text() const {
    std::string out = "{";
    for (const auto& [k, v] : entries_) {
      if (out.size() > 1) out += ',';
      out += '"' + k + "\":" + v;
    }
    return out + '}';
  }

  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace vorn::testing
