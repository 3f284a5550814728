#include "platform/ui/Image.h"

#include "platform/ui/Node.h"

namespace platform::ui {

Image Image::systemName(std::string name) { return Image(std::move(name)); }

Image::Image(std::string name) {
  Node node;
  node.kind = Node::Kind::image;
  node.payload = Node::Symbol{std::move(name)};
  node_ = std::make_shared<const Node>(std::move(node));
}

}  // namespace platform::ui
