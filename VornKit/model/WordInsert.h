#pragma once

#include "platform/foundation/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// The fields of a newly captured word, written to the table "words". No equality or hashing.
struct WordInsert {
  std::string text;
  std::string rawText;
  std::optional<std::string> originalSentence;
  std::optional<std::string> sourceUrl;
  std::optional<std::string> sourceApp;

  // Stores `text` lower-cased (full Unicode mapping, independent of locale) and then trimmed of
  // white space and line breaks at both ends; `rawText` as given, or when absent the text
  // argument exactly as passed. Checks nothing: a blank text gives the empty text.
  explicit WordInsert(std::string_view text, std::optional<std::string> rawText = std::nullopt,
                      std::optional<std::string> originalSentence = std::nullopt,
                      std::optional<std::string> sourceUrl = std::nullopt,
                      std::optional<std::string> sourceApp = std::nullopt);

  // Decoding keeps "text" as it is: only the constructor normalises.
  static WordInsert fromJSON(const platform::json::Object& object);
  void toJSON(platform::json::Writer& writer) const;

 private:
  WordInsert() = default;
};

}  // namespace vorn
