#include "VornKit/widget/VornRGBA.h"

#include <cmath>

namespace vorn {

namespace {

double toSRGB(double x) {
  // A NaN fails the comparison and takes the curve, as the conversion is specified.
  if (x <= 0.0031308) return 12.92 * x;
  return 1.055 * std::pow(x, 0.4166666666666667) - 0.055;
}

double clamped(double v) {
  if (!(v >= 0)) v = 0;
  if (!(v < 1)) v = 1;
  return v;
}

}  // namespace

VornRGBA::VornRGBA(std::uint32_t hex, double alpha)
    : VornRGBA(static_cast<double>((hex >> 16) & 0xFF) / 255.0,
               static_cast<double>((hex >> 8) & 0xFF) / 255.0,
               static_cast<double>(hex & 0xFF) / 255.0, alpha) {}

VornRGBA VornRGBA::withAlpha(double alpha) const { return VornRGBA(r_, g_, b_, alpha); }

VornRGBA VornRGBA::oklch(double l, double c, double h, double alpha) {
  const double hue = (h * 3.141592653589793) / 180;
  const double a = c * std::cos(hue);
  const double b = c * std::sin(hue);
  const double lp = (l + 0.3963377774 * a) + 0.2158037573 * b;
  const double mp = (l - 0.1055613458 * a) - 0.0638541728 * b;
  const double sp = (l - 0.0894841775 * a) - 1.291485548 * b;
  const double l3 = (lp * lp) * lp;
  const double m3 = (mp * mp) * mp;
  const double s3 = (sp * sp) * sp;
  const double red = (4.0767416621 * l3 - 3.3077115913 * m3) + 0.2309699292 * s3;
  const double green = (-1.2684380046 * l3 + 2.6097574011 * m3) - 0.3413193965 * s3;
  const double blue = (-0.0041960863 * l3 - 0.7034186147 * m3) + 1.707614701 * s3;
  return VornRGBA(clamped(toSRGB(red)), clamped(toSRGB(green)), clamped(toSRGB(blue)), alpha);
}

}  // namespace vorn
