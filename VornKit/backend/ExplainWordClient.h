#pragma once

#include "VornKit/backend/AIResult.h"
#include "platform/backend/BackendClient.h"
#include "platform/concurrency/Task.h"

#include <memory>
#include <optional>
#include <string>

namespace vorn {

// The client of the edge function "explain-word". A small value holding only the shared backend
// client; the returned task does not refer to it. Any task, any number of calls at once.
struct ExplainWordClient {
  std::shared_ptr<platform::backend::BackendClient> supabase;

  explicit ExplainWordClient(std::shared_ptr<platform::backend::BackendClient> supabase)
      : supabase(std::move(supabase)) {}

  // Asks for the enrichment of `word`, standing in `sentence` when given; both are sent as they
  // are. Every failure (no answer, an error answer, an answer that is not an AIResult) is thrown
  // as VornError::aiProviderFailed carrying the edge-function client's error.
  platform::Task<AIResult> explain(std::string word,
                                   std::optional<std::string> sentence = std::nullopt) const;
};

}  // namespace vorn
