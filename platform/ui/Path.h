#pragma once

#include <vector>

#include "platform/ui/Geometry.h"

namespace platform::ui {

// A vector outline made of move, line, quadratic and cubic curve and close elements. Elements stay
// readable so that tests can check a shape's points of travel.
class Path {
 public:
  struct Element {
    enum class Kind { move, line, quadCurve, curve, close };
    Kind kind;
    // move/line: points[0] is the end; quadCurve: [0] end, [1] control;
    // curve: [0] end, [1] control1, [2] control2; close: none.
    std::vector<Point> points;
    bool operator==(const Element&) const = default;
  };

  void move(Point to);
  void addLine(Point to);
  void addQuadCurve(Point to, Point control);
  void addCurve(Point to, Point control1, Point control2);
  void closeSubpath();
  void addRect(const Rect& r);
  void addEllipse(const Rect& in);
  void addRoundedRect(const Rect& r, double cornerRadius);

  const std::vector<Element>& elements() const { return elements_; }
  bool isEmpty() const { return elements_.empty(); }
  // The current point after the last element (the origin before any).
  Point currentPoint() const { return current_; }

  bool operator==(const Path& other) const { return elements_ == other.elements_; }

 private:
  std::vector<Element> elements_;
  Point current_;
  Point subpathStart_;
};

}  // namespace platform::ui
