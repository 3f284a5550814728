#include "platform/ui/SymbolImages.h"

namespace platform::ui {

namespace {

constexpr std::string_view checkmark = "checkmark";
constexpr std::string_view warningTriangle = "exclamationmark.triangle.fill";

// Stroke width of the check, in em, heavier for bolder fonts as symbol weights follow the font.
double checkStrokeEm(Font::Weight weight) {
  switch (weight) {
    case Font::Weight::ultraLight:
    case Font::Weight::thin:
    case Font::Weight::light: return 0.07;
    case Font::Weight::regular: return 0.09;
    case Font::Weight::medium: return 0.105;
    case Font::Weight::semibold: return 0.12;
    case Font::Weight::bold: return 0.135;
    case Font::Weight::heavy:
    case Font::Weight::black: return 0.15;
  }
  return 0.09;
}

DisplayNode shapeNode(Path path, ShapePaint paint, const Rect& frame) {
  DisplayNode node;
  node.kind = DisplayNode::Kind::shape;
  node.frame = frame;
  node.path = std::move(path);
  node.paint = std::move(paint);
  return node;
}

DisplayNode checkShape(const Rect& r, const Font& font, Color color) {
  const double line = checkStrokeEm(font.weight) * font.size;
  const double inset = line / 2;
  const double x0 = r.minX() + inset, y0 = r.minY() + inset;
  const double w = r.width() - line, h = r.height() - line;
  Path p;
  p.move({x0, y0 + 0.56 * h});
  p.addLine({x0 + 0.36 * w, y0 + h});
  p.addLine({x0 + w, y0});
  StrokeStyle style{.lineWidth = line, .lineCap = LineCap::round, .lineJoin = LineJoin::round};
  return shapeNode(std::move(p), ShapePaint{color, FillRule::nonZero, style}, r);
}

// A triangle with softened corners; the "!" is cut out of it by the even-odd rule.
DisplayNode triangleShape(const Rect& r, const Font& font, Color color) {
  const double em = font.size;
  const Point top{r.midX(), r.minY() + 0.02 * r.height()};
  const Point right{r.maxX(), r.maxY()};
  const Point left{r.minX(), r.maxY()};
  auto toward = [](Point a, Point b, double t) {
    return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  };
  constexpr double round = 0.1;
  Path p;
  p.move(toward(top, right, round));
  p.addLine(toward(right, top, round));
  p.addQuadCurve(toward(right, left, round), right);
  p.addLine(toward(left, right, round));
  p.addQuadCurve(toward(left, top, round), left);
  p.addLine(toward(top, left, round));
  p.addQuadCurve(toward(top, right, round), top);
  p.closeSubpath();
  const double bar = 0.12 * em;
  p.addRoundedRect(Rect(r.midX() - bar / 2, r.minY() + 0.34 * r.height(), bar, 0.36 * r.height()),
                   bar / 2);
  const double dot = 0.14 * em;
  p.addEllipse(Rect(r.midX() - dot / 2, r.minY() + 0.76 * r.height(), dot, dot));
  return shapeNode(std::move(p), ShapePaint{color, FillRule::evenOdd, std::nullopt}, r);
}

}  // namespace

std::optional<Size> symbolSize(std::string_view name, const Font& font) {
  if (name == checkmark) return Size{1.0 * font.size, 0.86 * font.size};
  if (name == warningTriangle) return Size{1.12 * font.size, 0.98 * font.size};
  return std::nullopt;
}

std::vector<DisplayNode> symbolShapes(std::string_view name, const Rect& in, const Font& font,
                                      Color color) {
  if (name == checkmark) return {checkShape(in, font, color)};
  if (name == warningTriangle) return {triangleShape(in, font, color)};
  return {};
}

}  // namespace platform::ui
