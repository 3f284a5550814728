#include "VornKit/model/Word.h"

namespace vorn {

std::vector<std::string> Word::audioPaths() const {
  std::vector<std::string> paths;
  if (audioUrl) paths.push_back(*audioUrl);
  for (const Example& example : exampleSentences) {
    if (example.audioUrl) paths.push_back(*example.audioUrl);
  }
  return paths;
}

Word Word::fromJSON(const platform::json::Object& o) {
  // Designated initialisers run in order: keys are read in field order, so the first failing
  // key is the one reported.
  return Word{
      .id = o.required<platform::Uuid>("id"),
      .userId = o.required<platform::Uuid>("user_id"),
      .text = o.required<std::string>("text"),
      .rawText = o.required<std::string>("raw_text"),
      .originalSentence = o.optional<std::string>("original_sentence"),
      .sourceUrl = o.optional<std::string>("source_url"),
      .sourceApp = o.optional<std::string>("source_app"),
      .gist = o.optional<std::string>("gist"),
      .ipaUk = o.optional<std::string>("ipa_uk"),
      .ipaUs = o.optional<std::string>("ipa_us"),
      .audioUrl = o.optional<std::string>("audio_url"),
      .meanings = o.required<std::vector<Meaning>>("meanings"),
      .collocations = o.listOrEmpty<Collocation>("collocations"),
      .exampleSentences = o.required<std::vector<Example>>("example_sentences"),
      .morphemes = o.listOrEmpty<Morpheme>("morphemes"),
      .aiProvider = o.optional<std::string>("ai_provider"),
      .aiGeneratedAt = o.optional<platform::Date>("ai_generated_at"),
      .status = o.required<WordStatus>("status"),
      .createdAt = o.required<platform::Date>("created_at"),
      .updatedAt = o.required<platform::Date>("updated_at"),
  };
}

void Word::toJSON(platform::json::Writer& w) const {
  w.field("id", id);
  w.field("user_id", userId);
  w.field("text", text);
  w.field("raw_text", rawText);
  w.field("original_sentence", originalSentence);
  w.field("source_url", sourceUrl);
  w.field("source_app", sourceApp);
  w.field("gist", gist);
  w.field("ipa_uk", ipaUk);
  w.field("ipa_us", ipaUs);
  w.field("audio_url", audioUrl);
  w.field("meanings", meanings);
  w.field("collocations", collocations);
  w.field("example_sentences", exampleSentences);
  w.field("morphemes", morphemes);
  w.field("ai_provider", aiProvider);
  w.field("ai_generated_at", aiGeneratedAt);
  w.field("status", status);
  w.field("created_at", createdAt);
  w.field("updated_at", updatedAt);
}

}  // namespace vorn
