#pragma once

#include "platform/foundation/Json.h"
#include "platform/foundation/Uuid.h"

namespace vorn {

// The answer of the edge function "synthesize-audio". Decode-only; both keys are required,
// "word_id" holding UUID text in either case.
struct SynthesizeAudioResult {
  platform::Uuid wordId;
  bool success = false;

  static SynthesizeAudioResult fromJSON(const platform::json::Object& object);
};

}  // namespace vorn
