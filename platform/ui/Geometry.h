#pragma once

#include <cstdint>
#include <limits>

namespace platform::ui {

// Points throughout; the renderer scales to device pixels.
inline constexpr double infinity = std::numeric_limits<double>::infinity();

struct Point {
  double x = 0;
  double y = 0;
  constexpr bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  constexpr bool operator==(const Size&) const = default;
};

struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(Point origin, Size size) : origin(origin), size(size) {}
  constexpr Rect(double x, double y, double width, double height)
      : origin{x, y}, size{width, height} {}

  constexpr double minX() const { return origin.x; }
  constexpr double midX() const { return origin.x + size.width / 2; }
  constexpr double maxX() const { return origin.x + size.width; }
  constexpr double minY() const { return origin.y; }
  constexpr double midY() const { return origin.y + size.height / 2; }
  constexpr double maxY() const { return origin.y + size.height; }
  constexpr double width() const { return size.width; }
  constexpr double height() const { return size.height; }
  constexpr bool contains(Point p) const {
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
  }
  constexpr bool operator==(const Rect&) const = default;
};

// A point given in fractions of a rectangle's size: (0, 0) is the top-leading corner.
struct UnitPoint {
  double x = 0;
  double y = 0;
  constexpr Point in(const Rect& r) const {
    return {r.minX() + x * r.width(), r.minY() + y * r.height()};
  }
  constexpr bool operator==(const UnitPoint&) const = default;
};

// A set of edges, combinable with |: padding(Edge::top | Edge::leading, 4).
enum class Edge : std::uint8_t {
  top = 1,
  leading = 2,
  bottom = 4,
  trailing = 8,
  horizontal = leading | trailing,
  vertical = top | bottom,
  all = top | leading | bottom | trailing,
};
constexpr Edge operator|(Edge a, Edge b) {
  return static_cast<Edge>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool contains(Edge set, Edge e) {
  return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(e)) ==
         static_cast<std::uint8_t>(e);
}

struct EdgeInsets {
  double top = 0;
  double leading = 0;
  double bottom = 0;
  double trailing = 0;
  constexpr bool operator==(const EdgeInsets&) const = default;
};

// Cross-axis placement in a vertical stack, and the horizontal part of a frame alignment.
enum class HorizontalAlignment : std::uint8_t { leading, center, trailing };

// Cross-axis placement in a horizontal stack, and the vertical part of a frame alignment.
enum class VerticalAlignment : std::uint8_t { top, center, bottom, firstTextBaseline };

struct Alignment {
  HorizontalAlignment horizontal = HorizontalAlignment::center;
  VerticalAlignment vertical = VerticalAlignment::center;
  constexpr bool operator==(const Alignment&) const = default;

  static const Alignment topLeading, top, topTrailing, leading, center, trailing, bottomLeading,
      bottom, bottomTrailing;
};
inline constexpr Alignment Alignment::topLeading{HorizontalAlignment::leading,
                                                 VerticalAlignment::top};
inline constexpr Alignment Alignment::top{HorizontalAlignment::center, VerticalAlignment::top};
inline constexpr Alignment Alignment::topTrailing{HorizontalAlignment::trailing,
                                                  VerticalAlignment::top};
inline constexpr Alignment Alignment::leading{HorizontalAlignment::leading,
                                              VerticalAlignment::center};
inline constexpr Alignment Alignment::center{HorizontalAlignment::center,
                                             VerticalAlignment::center};
inline constexpr Alignment Alignment::trailing{HorizontalAlignment::trailing,
                                               VerticalAlignment::center};
inline constexpr Alignment Alignment::bottomLeading{HorizontalAlignment::leading,
                                                    VerticalAlignment::bottom};
inline constexpr Alignment Alignment::bottom{HorizontalAlignment::center,
                                             VerticalAlignment::bottom};
inline constexpr Alignment Alignment::bottomTrailing{HorizontalAlignment::trailing,
                                                     VerticalAlignment::bottom};

}  // namespace platform::ui
