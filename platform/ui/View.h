#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {

struct Node;

// A fixed frame: each given dimension is the frame's size along that axis; a missing one takes the
// content's. `.frame({.width = 116, .alignment = Alignment::leading})`.
struct FixedFrame {
  std::optional<double> width{};
  std::optional<double> height{};
  Alignment alignment = Alignment::center;
};

// A flexible frame: the proposal is clamped into [min, max] along each axis that has a bound.
// `.frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::leading})`.
struct FlexibleFrame {
  std::optional<double> minWidth{};
  std::optional<double> maxWidth{};
  std::optional<double> minHeight{};
  std::optional<double> maxHeight{};
  Alignment alignment = Alignment::center;
};

// A view: a handle on an immutable node. Views are values, built afresh for each render; every
// modifier returns a new view wrapping this one. A default-constructed view is the empty view,
// which takes no space and no spacing in a stack.
class View {
 public:
  View();
  View(Color color);  // NOLINT: a colour is a view that fills what it is offered
  explicit View(std::shared_ptr<const Node> node);

  bool isEmpty() const;
  const Node& node() const { return *node_; }
  const std::shared_ptr<const Node>& nodePointer() const { return node_; }

  View padding(double length) const;
  View padding(Edge edges, double length) const;
  View padding(EdgeInsets insets) const;

  View frame(double width, double height, Alignment alignment = Alignment::center) const;
  View frame(FixedFrame frame) const;
  View frame(FlexibleFrame frame) const;

  // Layers sized to this view: proposed its size, placed inside it by `alignment`.
  View overlay(View content, Alignment alignment = Alignment::center) const;
  View background(View content, Alignment alignment = Alignment::center) const;
  // Shows this view only where `mask` is opaque (its alpha multiplies this view's).
  View mask(View mask, Alignment alignment = Alignment::center) const;
  View opacity(double amount) const;
  // Takes at most the height it is offered and lays the view out from its top; whatever of the
  // view does not lie wholly within that height (a text with all its lines, a shape) is not drawn,
  // so nothing is ever cut through. A vertical stack so modified lays out only the children that
  // begin within that height when each takes its least length (as many as can ever show); those
  // below take no part in its layout, its width included.
  View hidingOverflow() const;

  // Environment values for this view and everything inside it.
  View foregroundColor(Color color) const;
  View foregroundStyle(Color color) const { return foregroundColor(color); }
  View font(Font font) const;
  View lineLimit(std::optional<int> limit) const;
  View minimumScaleFactor(double factor) const;
  View environment(ColorScheme scheme) const;
  View environment(WidgetFamily family) const;
  View transformEnvironment(std::function<void(Environment&)> change) const;

  // Widget chrome, collected by the layout pass from anywhere in the tree: the container background
  // is drawn full-bleed behind the whole widget, and the URL is the widget's single tap target.
  View containerBackground(View content, Alignment alignment = Alignment::center) const;
  View widgetURL(std::string url) const;

  // Names the view so tests can find its laid-out frame.
  View tag(std::string name) const;

 protected:
  std::shared_ptr<const Node> node_;
};

// Nothing: no size, no drawing, no spacing in stacks.
class EmptyView : public View {
 public:
  EmptyView() = default;
};

}  // namespace platform::ui
