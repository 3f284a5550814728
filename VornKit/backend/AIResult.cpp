#include "VornKit/backend/AIResult.h"

namespace vorn {

AIResult AIResult::fromJSON(const platform::json::Object& o) {
  return AIResult{
      .gist = o.required<std::string>("gist"),
      .ipaUk = o.required<std::string>("ipa_uk"),
      .ipaUs = o.required<std::string>("ipa_us"),
      .meanings = o.required<std::vector<Meaning>>("meanings"),
      .collocations = o.required<std::vector<Collocation>>("collocations"),
      .examples = o.required<std::vector<Example>>("examples"),
      .morphemes = o.listOrEmpty<Morpheme>("morphemes"),
      .aiProvider = o.required<std::string>("ai_provider"),
  };
}

}  // namespace vorn
