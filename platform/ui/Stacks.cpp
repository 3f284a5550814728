#include "platform/ui/Stacks.h"

#include "platform/ui/Node.h"

namespace platform::ui {

namespace {

std::shared_ptr<const Node> stackNode(Node::Axis axis, Alignment alignment,
                                      std::optional<double> spacing, std::vector<View> children) {
  Node node;
  node.kind = Node::Kind::stack;
  node.payload = Node::Stack{axis, alignment, spacing};
  node.children = std::move(children);
  return std::make_shared<const Node>(std::move(node));
}

}  // namespace

VStack::VStack(std::vector<View> children)
    : VStack(HorizontalAlignment::center, std::nullopt, std::move(children)) {}

VStack::VStack(HorizontalAlignment alignment, std::vector<View> children)
    : VStack(alignment, std::nullopt, std::move(children)) {}

VStack::VStack(HorizontalAlignment alignment, std::optional<double> spacing,
               std::vector<View> children)
    : View(stackNode(Node::Axis::vertical, Alignment{alignment, VerticalAlignment::center}, spacing,
                     std::move(children))) {}

HStack::HStack(std::vector<View> children)
    : HStack(VerticalAlignment::center, std::nullopt, std::move(children)) {}

HStack::HStack(VerticalAlignment alignment, std::vector<View> children)
    : HStack(alignment, std::nullopt, std::move(children)) {}

HStack::HStack(VerticalAlignment alignment, std::optional<double> spacing,
               std::vector<View> children)
    : View(stackNode(Node::Axis::horizontal, Alignment{HorizontalAlignment::center, alignment},
                     spacing, std::move(children))) {}

ZStack::ZStack(std::vector<View> children) : ZStack(Alignment::center, std::move(children)) {}

ZStack::ZStack(Alignment alignment, std::vector<View> children)
    : View(stackNode(Node::Axis::depth, alignment, 0, std::move(children))) {}

Spacer::Spacer(std::optional<double> minLength) {
  Node node;
  node.kind = Node::Kind::spacer;
  node.payload = minLength.value_or(defaultStackSpacing);
  node_ = std::make_shared<const Node>(std::move(node));
}

Group::Group(std::vector<View> children) {
  Node node;
  node.kind = Node::Kind::group;
  node.children = std::move(children);
  node_ = std::make_shared<const Node>(std::move(node));
}

}  // namespace platform::ui
