#include "platform/ui/DisplayNode.h"

namespace platform::ui {

std::string TextRequest::plainText() const {
  std::string out;
  for (const auto& run : runs) out += run.text;
  return out;
}

void DisplayNode::forEach(const std::function<void(const DisplayNode&)>& visit) const {
  visit(*this);
  for (const auto& child : children) child.forEach(visit);
}

const DisplayNode* DisplayNode::find(std::string_view name) const {
  if (tag == name) return this;
  for (const auto& child : children) {
    if (const auto* found = child.find(name)) return found;
  }
  return nullptr;
}

std::optional<Rect> LayoutResult::frame(std::string_view tag) const {
  const auto* node = find(tag);
  if (!node) return std::nullopt;
  return node->frame;
}

std::vector<const DisplayNode*> LayoutResult::texts(std::string_view tag) const {
  std::vector<const DisplayNode*> out;
  const DisplayNode* start = tag.empty() ? &root : find(tag);
  if (!start) return out;
  start->forEach([&](const DisplayNode& n) {
    if (n.kind == DisplayNode::Kind::text) out.push_back(&n);
  });
  return out;
}

}  // namespace platform::ui
