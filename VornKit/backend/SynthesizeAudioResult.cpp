#include "VornKit/backend/SynthesizeAudioResult.h"

namespace vorn {

SynthesizeAudioResult SynthesizeAudioResult::fromJSON(const platform::json::Object& o) {
  return SynthesizeAudioResult{
      .wordId = o.required<platform::Uuid>("word_id"),
      .success = o.required<bool>("success"),
  };
}

}  // namespace vorn
