#include "VornKit/backend/SynthesizeAudioClient.h"

#include "VornKit/backend/EdgeFunctionCall.h"
#include "VornKit/backend/SynthesizeAudioRequest.h"

namespace vorn {

platform::Task<SynthesizeAudioResult> SynthesizeAudioClient::synthesize(
    platform::Uuid wordId) const {
  return callEdgeFunction<SynthesizeAudioResult>(
      supabase, "synthesize-audio", SynthesizeAudioRequest(wordId), &VornError::ttsFailed);
}

}  // namespace vorn
