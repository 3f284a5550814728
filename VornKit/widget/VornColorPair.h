#pragma once

#include "VornKit/widget/VornRGBA.h"

namespace vorn {

// A design colour in its light and dark appearance.
struct VornColorPair {
  VornRGBA light;
  VornRGBA dark;

  VornColorPair(VornRGBA light, VornRGBA dark) : light(light), dark(dark) {}
  const VornRGBA& resolve(bool dark) const { return dark ? this->dark : light; }
};

}  // namespace vorn
