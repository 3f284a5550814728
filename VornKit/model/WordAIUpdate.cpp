#include "VornKit/model/WordAIUpdate.h"

namespace vorn {

WordAIUpdate WordAIUpdate::fromJSON(const platform::json::Object& o) {
  return WordAIUpdate{
      .gist = o.optional<std::string>("gist"),
      .ipaUk = o.optional<std::string>("ipa_uk"),
      .ipaUs = o.optional<std::string>("ipa_us"),
      .meanings = o.required<std::vector<Meaning>>("meanings"),
      .collocations = o.required<std::vector<Collocation>>("collocations"),
      .exampleSentences = o.required<std::vector<Example>>("example_sentences"),
      .morphemes = o.required<std::vector<Morpheme>>("morphemes"),
      .aiProvider = o.required<std::string>("ai_provider"),
      .aiGeneratedAt = o.required<platform::Date>("ai_generated_at"),
      .status = o.required<WordStatus>("status"),
  };
}

void WordAIUpdate::toJSON(platform::json::Writer& w) const {
  w.field("gist", gist);
  w.field("ipa_uk", ipaUk);
  w.field("ipa_us", ipaUs);
  w.field("meanings", meanings);
  w.field("collocations", collocations);
  w.field("example_sentences", exampleSentences);
  w.field("morphemes", morphemes);
  w.field("ai_provider", aiProvider);
  w.field("ai_generated_at", aiGeneratedAt);
  w.field("status", status);
}

}  // namespace vorn
