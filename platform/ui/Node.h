#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/RadialGradient.h"
#include "platform/ui/Readers.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Text.h"
#include "platform/ui/View.h"

namespace platform::ui {

// The node behind a view handle. Modifier nodes keep the modified view as children[0] and any layer
// (overlay, background, mask, container background) as children[1].
struct Node {
  enum class Kind {
    empty,
    text,
    image,
    color,
    shape,
    gradient,
    stack,
    spacer,
    group,
    geometryReader,
    environmentReader,
    padding,
    fixedFrame,
    flexibleFrame,
    overlay,
    background,
    mask,
    hidingOverflow,
    opacity,
    environment,
    containerBackground,
    widgetURL,
    tag,
  };
  enum class Axis { horizontal, vertical, depth };

  struct Stack {
    Axis axis;
    Alignment alignment;  // vertical stacks read .horizontal, horizontal stacks .vertical
    std::optional<double> spacing;
    // Set by hidingOverflow on a column: children that begin below its height are never seen.
    bool hidesOverflow = false;
  };
  struct Symbol {
    std::string name;
  };
  struct Layer {
    Alignment alignment;
  };

  using Payload =
      std::variant<std::monostate, TextContent, Symbol, Color, ShapePaint, RadialGradientSpec,
                   Stack, double, EdgeInsets, FixedFrame, FlexibleFrame, Layer,
                   std::function<void(Environment&)>, std::function<View(const GeometryProxy&)>,
                   std::function<View(const Environment&)>, std::string>;

  Kind kind = Kind::empty;
  Payload payload;
  std::vector<View> children;
  PathFunction path;  // shapes only

  template <class T>
  const T& get() const {
    return std::get<T>(payload);
  }
};

View makeNodeView(Node node);

}  // namespace platform::ui
