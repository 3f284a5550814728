#include "platform/ui/Readers.h"

#include "platform/ui/Node.h"

namespace platform::ui {

GeometryReader::GeometryReader(std::function<View(const GeometryProxy&)> content) {
  Node node;
  node.kind = Node::Kind::geometryReader;
  node.payload = std::move(content);
  node_ = std::make_shared<const Node>(std::move(node));
}

EnvironmentReader::EnvironmentReader(std::function<View(const Environment&)> content) {
  Node node;
  node.kind = Node::Kind::environmentReader;
  node.payload = std::move(content);
  node_ = std::make_shared<const Node>(std::move(node));
}

}  // namespace platform::ui
