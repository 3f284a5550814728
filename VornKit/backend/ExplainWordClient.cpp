#include "VornKit/backend/ExplainWordClient.h"

#include "VornKit/backend/EdgeFunctionCall.h"
#include "VornKit/backend/ExplainWordRequest.h"

namespace vorn {

platform::Task<AIResult> ExplainWordClient::explain(std::string word,
                                                    std::optional<std::string> sentence) const {
  return callEdgeFunction<AIResult>(supabase, "explain-word",
                                    ExplainWordRequest(std::move(word), std::move(sentence)),
                                    &VornError::aiProviderFailed);
}

}  // namespace vorn
