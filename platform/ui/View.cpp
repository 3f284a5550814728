#include "platform/ui/View.h"

#include "platform/ui/Node.h"

namespace platform::ui {

namespace {

View wrap(const View& child, Node::Kind kind, Node::Payload payload,
          std::optional<View> layer = std::nullopt) {
  Node node;
  node.kind = kind;
  node.payload = std::move(payload);
  node.children.push_back(child);
  if (layer) node.children.push_back(*layer);
  return makeNodeView(std::move(node));
}

View environmentChange(const View& child, std::function<void(Environment&)> change) {
  return wrap(child, Node::Kind::environment, std::move(change));
}

const std::shared_ptr<const Node>& emptyNode() {
  static const auto node = std::make_shared<const Node>();
  return node;
}

}  // namespace

View makeNodeView(Node node) { return View(std::make_shared<const Node>(std::move(node))); }

View::View() : node_(emptyNode()) {}

View::View(Color color) {
  Node node;
  node.kind = Node::Kind::color;
  node.payload = color;
  node_ = std::make_shared<const Node>(std::move(node));
}

View::View(std::shared_ptr<const Node> node) : node_(node ? std::move(node) : emptyNode()) {}

bool View::isEmpty() const { return node_->kind == Node::Kind::empty; }

View View::padding(double length) const { return padding(Edge::all, length); }

View View::padding(Edge edges, double length) const {
  EdgeInsets insets;
  if (contains(edges, Edge::top)) insets.top = length;
  if (contains(edges, Edge::leading)) insets.leading = length;
  if (contains(edges, Edge::bottom)) insets.bottom = length;
  if (contains(edges, Edge::trailing)) insets.trailing = length;
  return padding(insets);
}

View View::padding(EdgeInsets insets) const { return wrap(*this, Node::Kind::padding, insets); }

View View::frame(double width, double height, Alignment alignment) const {
  return frame(FixedFrame{width, height, alignment});
}

View View::frame(FixedFrame frame) const { return wrap(*this, Node::Kind::fixedFrame, frame); }

View View::frame(FlexibleFrame frame) const {
  return wrap(*this, Node::Kind::flexibleFrame, frame);
}

View View::overlay(View content, Alignment alignment) const {
  return wrap(*this, Node::Kind::overlay, Node::Layer{alignment}, content);
}

View View::background(View content, Alignment alignment) const {
  return wrap(*this, Node::Kind::background, Node::Layer{alignment}, content);
}

View View::mask(View mask, Alignment alignment) const {
  return wrap(*this, Node::Kind::mask, Node::Layer{alignment}, mask);
}

View View::hidingOverflow() const {
  if (node_->kind != Node::Kind::stack || node_->get<Node::Stack>().axis != Node::Axis::vertical)
    return wrap(*this, Node::Kind::hidingOverflow, {});
  // A column that knows what is hidden lays out only the children that can show.
  Node column = *node_;
  std::get<Node::Stack>(column.payload).hidesOverflow = true;
  return wrap(makeNodeView(std::move(column)), Node::Kind::hidingOverflow, {});
}

View View::opacity(double amount) const { return wrap(*this, Node::Kind::opacity, amount); }

View View::foregroundColor(Color color) const {
  return environmentChange(*this, [color](Environment& e) { e.foregroundColor = color; });
}

View View::font(Font font) const {
  return environmentChange(*this, [font](Environment& e) { e.font = font; });
}

View View::lineLimit(std::optional<int> limit) const {
  return environmentChange(*this, [limit](Environment& e) { e.lineLimit = limit; });
}

View View::minimumScaleFactor(double factor) const {
  return environmentChange(*this, [factor](Environment& e) { e.minimumScaleFactor = factor; });
}

View View::environment(ColorScheme scheme) const {
  return environmentChange(*this, [scheme](Environment& e) { e.colorScheme = scheme; });
}

View View::environment(WidgetFamily family) const {
  return environmentChange(*this, [family](Environment& e) { e.widgetFamily = family; });
}

View View::transformEnvironment(std::function<void(Environment&)> change) const {
  return environmentChange(*this, std::move(change));
}

View View::containerBackground(View content, Alignment alignment) const {
  return wrap(*this, Node::Kind::containerBackground, Node::Layer{alignment}, content);
}

View View::widgetURL(std::string url) const {
  return wrap(*this, Node::Kind::widgetURL, std::move(url));
}

View View::tag(std::string name) const { return wrap(*this, Node::Kind::tag, std::move(name)); }

}  // namespace platform::ui
