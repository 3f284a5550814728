#include "VornKit/model/WordInsert.h"

#include "platform/foundation/Text.h"

#include <utility>

namespace vorn {

WordInsert::WordInsert(std::string_view text, std::optional<std::string> rawText,
                       std::optional<std::string> originalSentence,
                       std::optional<std::string> sourceUrl, std::optional<std::string> sourceApp)
    : text(platform::text::trimmingWhitespacesAndNewlines(platform::text::lowercased(text))),
      rawText(rawText ? std::move(*rawText) : std::string(text)),
      originalSentence(std::move(originalSentence)),
      sourceUrl(std::move(sourceUrl)),
      sourceApp(std::move(sourceApp)) {}

WordInsert WordInsert::fromJSON(const platform::json::Object& o) {
  WordInsert insert;
  insert.text = o.required<std::string>("text");
  insert.rawText = o.required<std::string>("raw_text");
  insert.originalSentence = o.optional<std::string>("original_sentence");
  insert.sourceUrl = o.optional<std::string>("source_url");
  insert.sourceApp = o.optional<std::string>("source_app");
  return insert;
}

void WordInsert::toJSON(platform::json::Writer& w) const {
  w.field("text", text);
  w.field("raw_text", rawText);
  w.field("original_sentence", originalSentence);
  w.field("source_url", sourceUrl);
  w.field("source_app", sourceApp);
}

}  // namespace vorn
