#include "VornKit/backend/SynthesizeAudioRequest.h"

namespace vorn {

void SynthesizeAudioRequest::toJSON(platform::json::Writer& w) const { w.field("word_id", wordId); }

}  // namespace vorn
