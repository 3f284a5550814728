#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/Path.h"
#include "platform/ui/View.h"

namespace platform::ui {

enum class FillRule : std::uint8_t { nonZero, evenOdd };
enum class LineCap : std::uint8_t { butt, round, square };
enum class LineJoin : std::uint8_t { miter, round, bevel };

struct StrokeStyle {
  double lineWidth = 1;
  LineCap lineCap = LineCap::butt;
  LineJoin lineJoin = LineJoin::miter;
  double miterLimit = 10;
  std::vector<double> dash{};
  double dashPhase = 0;
  bool operator==(const StrokeStyle&) const = default;
};

// How a shape view paints its outline: a fill (nullopt colour = the environment's foreground
// colour) or a stroke centred on the outline.
struct ShapePaint {
  std::optional<Color> color{};
  FillRule fillRule = FillRule::nonZero;
  std::optional<StrokeStyle> stroke{};
};

using PathFunction = std::function<Path(const Rect&)>;

// A view that takes the whole size it is offered and paints `path(in: its rect)`.
View makeShapeView(PathFunction path, ShapePaint paint);

// The base of a shape: a type with `Path path(const Rect&) const` derives from Shape<Itself> and
// gets fill and stroke. Used as a view directly, a shape is filled with the foreground colour.
template <class Derived>
struct Shape {
  View fill(Color color, FillRule rule = FillRule::nonZero) const {
    return makeShapeView(pathFunction(), ShapePaint{color, rule, std::nullopt});
  }
  View stroke(Color color, StrokeStyle style) const {
    return makeShapeView(pathFunction(), ShapePaint{color, FillRule::nonZero, std::move(style)});
  }
  View stroke(Color color, double lineWidth = 1) const {
    return stroke(color, StrokeStyle{.lineWidth = lineWidth});
  }
  operator View() const {  // NOLINT: shapes stand in view lists like any view
    return makeShapeView(pathFunction(), ShapePaint{});
  }

 private:
  PathFunction pathFunction() const {
    Derived shape = static_cast<const Derived&>(*this);
    return [shape](const Rect& r) { return shape.path(r); };
  }
};

struct Rectangle : Shape<Rectangle> {
  Path path(const Rect& in) const;
};

// The largest circle that fits the rectangle, centred in it.
struct Circle : Shape<Circle> {
  Path path(const Rect& in) const;
};

enum class RoundedCornerStyle : std::uint8_t { circular, continuous };

// A rectangle with fully rounded short ends (radius = half the shorter side). The continuous style
// is drawn with circular arcs too; at capsule proportions the difference is below a pixel.
struct Capsule : Shape<Capsule> {
  RoundedCornerStyle style = RoundedCornerStyle::circular;
  Capsule() = default;
  explicit Capsule(RoundedCornerStyle style) : style(style) {}
  Path path(const Rect& in) const;
};

}  // namespace platform::ui
