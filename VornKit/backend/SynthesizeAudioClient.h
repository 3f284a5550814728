#pragma once

#include "VornKit/backend/SynthesizeAudioResult.h"
#include "platform/backend/BackendClient.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Uuid.h"

#include <memory>

namespace vorn {

// The client of the edge function "synthesize-audio". A small value holding only the shared
// backend client; the returned task does not refer to it. Any task, any number of calls at once.
struct SynthesizeAudioClient {
  std::shared_ptr<platform::backend::BackendClient> supabase;

  explicit SynthesizeAudioClient(std::shared_ptr<platform::backend::BackendClient> supabase)
      : supabase(std::move(supabase)) {}

  // Asks for the audio of the saved word `wordId` and gives the answer as it came: "success"
  // false is returned, and its "word_id" is not compared with the one sent. Every failure (no
  // answer, an error answer, an answer that does not decode) is thrown as VornError::ttsFailed
  // carrying the edge-function client's error.
  platform::Task<SynthesizeAudioResult> synthesize(platform::Uuid wordId) const;
};

}  // namespace vorn
