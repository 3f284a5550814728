#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform::ui {

// A text to be looked up in the localisation table; shown as written when the table has no entry.
// An integer argument is written into the key's "%lld" placeholder after the look-up.
class LocalizedStringKey {
 public:
  explicit LocalizedStringKey(std::string key) : key_(std::move(key)) {}
  // The key "%lld" with `value` as its argument, as an interpolated integer is looked up.
  static LocalizedStringKey integer(std::int64_t value);

  const std::string& key() const { return key_; }
  // The table's text for the key (or the key itself), with the argument written in.
  std::string resolved() const;

  bool operator==(const LocalizedStringKey&) const = default;

 private:
  std::string key_;
  std::optional<std::int64_t> argument_;
};

// The process-wide localisation table (key -> text). Empty unless an embedding sets entries; set it
// before rendering, not while a render runs.
class LocalizationTable {
 public:
  static LocalizationTable& shared();
  void set(std::string key, std::string text);
  void clear();
  std::optional<std::string> lookup(std::string_view key) const;

 private:
  std::map<std::string, std::string, std::less<>> entries_;
};

}  // namespace platform::ui
