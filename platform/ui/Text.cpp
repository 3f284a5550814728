#include "platform/ui/Text.h"

#include "platform/ui/Node.h"

namespace platform::ui {

namespace {

std::shared_ptr<const Node> textNode(TextContent content) {
  Node node;
  node.kind = Node::Kind::text;
  node.payload = std::move(content);
  return std::make_shared<const Node>(std::move(node));
}

}  // namespace

std::string TextContent::plainText() const {
  std::string out;
  for (const auto& run : runs) out += run.text;
  return out;
}

Text::Text(std::string_view verbatim)
    : Text(TextContent{{TextRun{std::string(verbatim)}}, std::nullopt}) {}

Text::Text(const LocalizedStringKey& key) : Text(key.resolved()) {}

Text::Text(TextContent content) : View(textNode(std::move(content))) {}

const TextContent& Text::content() const { return node_->get<TextContent>(); }

template <class F>
Text Text::withRuns(F change) const {
  TextContent content = this->content();
  for (auto& run : content.runs) change(run);
  return Text(std::move(content));
}

Text Text::foregroundColor(Color color) const {
  return withRuns([&](TextRun& r) {
    if (!r.color) r.color = color;
  });
}

Text Text::font(Font font) const {
  return withRuns([&](TextRun& r) {
    if (!r.font) r.font = font;
  });
}

Text Text::fontWeight(Font::Weight weight) const {
  return withRuns([&](TextRun& r) {
    if (!r.weight) r.weight = weight;
  });
}

Text Text::italic() const {
  return withRuns([](TextRun& r) { r.italic = true; });
}

Text Text::monospacedDigit() const {
  return withRuns([](TextRun& r) { r.monospacedDigit = true; });
}

Text Text::tracking(double amount) const {
  return withRuns([&](TextRun& r) {
    if (!r.tracking) r.tracking = amount;
  });
}

Text Text::textCase(std::optional<TextCase> textCase) const {
  TextContent content = this->content();
  content.textCase = textCase;
  return Text(std::move(content));
}

Text operator+(const Text& a, const Text& b) {
  TextContent content = a.content();
  const auto& more = b.content().runs;
  content.runs.insert(content.runs.end(), more.begin(), more.end());
  if (!content.textCase) content.textCase = b.content().textCase;
  return Text(std::move(content));
}

}  // namespace platform::ui
