#pragma once

#include <optional>
#include <vector>

#include "VornKit/model/UserSettings.h"
#include "VornKit/model/Word.h"
#include "VornKit/model/WordProgress.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"

namespace vorn {

// What a sync last loaded from the backend for one user, kept so that reviews run without the
// network: the whole content of "snapshot.json".
//
// JSON form (code it with DateForm::secondsSince2001, as every offline file is): one compact
// object with the keys "words", "progress", "settings" and "capturedAt" in that order; the
// nested rows keep their own snake_case forms. "settings" is left out when absent and reads as
// absent when missing or null; every other key is required.
struct ReviewSnapshot {
  std::vector<Word> words;
  std::vector<WordProgress> progress;
  std::optional<UserSettings> settings = std::nullopt;
  platform::Date capturedAt{};

  static ReviewSnapshot fromJSON(const platform::json::Object& object);
  void toJSON(platform::json::Writer& writer) const;
};

}  // namespace vorn
