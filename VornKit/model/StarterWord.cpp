#include "VornKit/model/StarterWord.h"

namespace vorn {

StarterWord StarterWord::fromJSON(const platform::json::Object& o) {
  return StarterWord{
      .text = o.required<std::string>("text"),
      .rawText = o.required<std::string>("raw_text"),
      .originalSentence = o.required<std::string>("original_sentence"),
      .gist = o.required<std::string>("gist"),
      .ipaUk = o.required<std::string>("ipa_uk"),
      .ipaUs = o.required<std::string>("ipa_us"),
      .meanings = o.required<std::vector<Meaning>>("meanings"),
      .collocations = o.required<std::vector<Collocation>>("collocations"),
      .exampleSentences = o.required<std::vector<Example>>("example_sentences"),
      .morphemes = o.required<std::vector<Morpheme>>("morphemes"),
  };
}

}  // namespace vorn
