#pragma once

namespace platform::ui {

// An sRGB colour with straight (not premultiplied) opacity, components 0...1.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  constexpr Color() = default;
  constexpr Color(double red, double green, double blue, double alpha = 1)
      : red(red), green(green), blue(blue), alpha(alpha) {}

  // The same colour with its opacity multiplied by `amount`, like the original's `opacity(_:)`.
  constexpr Color opacity(double amount) const { return {red, green, blue, alpha * amount}; }

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }

  constexpr bool operator==(const Color&) const = default;
};

}  // namespace platform::ui
