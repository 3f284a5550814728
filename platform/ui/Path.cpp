#include "platform/ui/Path.h"

#include <algorithm>

namespace platform::ui {

namespace {
// Control distance of a cubic quarter circle of radius 1.
constexpr double kappa = 0.5522847498307936;
}  // namespace

void Path::move(Point to) {
  elements_.push_back({Element::Kind::move, {to}});
  current_ = subpathStart_ = to;
}

void Path::addLine(Point to) {
  elements_.push_back({Element::Kind::line, {to}});
  current_ = to;
}

void Path::addQuadCurve(Point to, Point control) {
  elements_.push_back({Element::Kind::quadCurve, {to, control}});
  current_ = to;
}

void Path::addCurve(Point to, Point control1, Point control2) {
  elements_.push_back({Element::Kind::curve, {to, control1, control2}});
  current_ = to;
}

void Path::closeSubpath() {
  elements_.push_back({Element::Kind::close, {}});
  current_ = subpathStart_;
}

void Path::addRect(const Rect& r) {
  move({r.minX(), r.minY()});
  addLine({r.maxX(), r.minY()});
  addLine({r.maxX(), r.maxY()});
  addLine({r.minX(), r.maxY()});
  closeSubpath();
}

void Path::addEllipse(const Rect& in) {
  const double rx = in.width() / 2, ry = in.height() / 2;
  const double cx = in.midX(), cy = in.midY();
  const double kx = rx * kappa, ky = ry * kappa;
  move({cx + rx, cy});
  addCurve({cx, cy + ry}, {cx + rx, cy + ky}, {cx + kx, cy + ry});
  addCurve({cx - rx, cy}, {cx - kx, cy + ry}, {cx - rx, cy + ky});
  addCurve({cx, cy - ry}, {cx - rx, cy - ky}, {cx - kx, cy - ry});
  addCurve({cx + rx, cy}, {cx + kx, cy - ry}, {cx + rx, cy - ky});
  closeSubpath();
}

void Path::addRoundedRect(const Rect& r, double cornerRadius) {
  const double radius = std::clamp(cornerRadius, 0.0, std::min(r.width(), r.height()) / 2);
  if (radius <= 0) {
    addRect(r);
    return;
  }
  const double k = radius * kappa;
  const double x0 = r.minX(), x1 = r.maxX(), y0 = r.minY(), y1 = r.maxY();
  move({x0 + radius, y0});
  addLine({x1 - radius, y0});
  addCurve({x1, y0 + radius}, {x1 - radius + k, y0}, {x1, y0 + radius - k});
  addLine({x1, y1 - radius});
  addCurve({x1 - radius, y1}, {x1, y1 - radius + k}, {x1 - radius + k, y1});
  addLine({x0 + radius, y1});
  addCurve({x0, y1 - radius}, {x0 + radius - k, y1}, {x0, y1 - radius + k});
  addLine({x0, y0 + radius});
  addCurve({x0 + radius, y0}, {x0, y0 + radius - k}, {x0 + radius - k, y0});
  closeSubpath();
}

}  // namespace platform::ui
