#pragma once

#include "VornKit/model/RecordFields.h"
#include "platform/foundation/Json.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

namespace vorn {

// An example sentence with its Chinese translation and, optionally, the reference of its
// audio. Keys "en", "zh" and "audio_url" (left out when absent).
struct Example {
  std::string en;
  std::string zh;
  std::optional<std::string> audioUrl;

  static Example fromJSON(const platform::json::Object& object);
  void toJSON(platform::json::Writer& writer) const;

  auto fields() const { return std::tie(en, zh, audioUrl); }
  friend bool operator==(const Example& a, const Example& b) {
    return record::sameFields(a.fields(), b.fields());
  }
};

}  // namespace vorn

template <>
struct std::hash<vorn::Example> {
  std::size_t operator()(const vorn::Example& value) const {
    return vorn::record::hashFields(value.fields());
  }
};
