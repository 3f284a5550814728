#pragma once

#include <cstdint>

namespace vorn {

// A design colour: sRGB components and alpha, 0...1, read-only. The initialisers do not clamp,
// except that `oklch` clamps its colour components.
class VornRGBA {
 public:
  // 0xRRGGBB: each byte / 255.0; bits above the lowest 24 are ignored.
  VornRGBA(std::uint32_t hex, double alpha);

  VornRGBA withAlpha(double alpha) const;

  // OKLCH (lightness, chroma, hue in degrees) through OKLab and linear sRGB to sRGB, evaluated in a
  // fixed order so that every build gives the same bits (the build has no FMA contraction).
  static VornRGBA oklch(double l, double c, double h, double alpha);

  double r() const { return r_; }
  double g() const { return g_; }
  double b() const { return b_; }
  double a() const { return a_; }

  bool operator==(const VornRGBA&) const = default;

 private:
  VornRGBA(double r, double g, double b, double a) : r_(r), g_(g), b_(b), a_(a) {}
  double r_, g_, b_, a_;
};

}  // namespace vorn
