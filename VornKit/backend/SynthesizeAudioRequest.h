#pragma once

#include "platform/foundation/Json.h"
#include "platform/foundation/Uuid.h"

namespace vorn {

// The body sent to the edge function "synthesize-audio": {"word_id": <id>}, the id as
// upper-case canonical UUID text (unlike the tables, which carry lower case).
struct SynthesizeAudioRequest {
  platform::Uuid wordId;

  explicit SynthesizeAudioRequest(platform::Uuid wordId) : wordId(wordId) {}

  void toJSON(platform::json::Writer& writer) const;
};

}  // namespace vorn
