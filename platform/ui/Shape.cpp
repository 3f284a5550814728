#include "platform/ui/Shape.h"

#include <algorithm>

#include "platform/ui/Node.h"

namespace platform::ui {

View makeShapeView(PathFunction path, ShapePaint paint) {
  Node node;
  node.kind = Node::Kind::shape;
  node.payload = std::move(paint);
  node.path = std::move(path);
  return makeNodeView(std::move(node));
}

Path Rectangle::path(const Rect& in) const {
  Path p;
  p.addRect(in);
  return p;
}

Path Circle::path(const Rect& in) const {
  const double d = std::min(in.width(), in.height());
  Path p;
  p.addEllipse(Rect(in.midX() - d / 2, in.midY() - d / 2, d, d));
  return p;
}

Path Capsule::path(const Rect& in) const {
  Path p;
  p.addRoundedRect(in, std::min(in.width(), in.height()) / 2);
  return p;
}

}  // namespace platform::ui
