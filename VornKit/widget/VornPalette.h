#pragma once

#include "VornKit/widget/VornColorPair.h"

namespace vorn {

// The app's design colours. Each pair is built once, on first use, safely from any thread.
struct VornPalette {
  static const VornColorPair& ink();
  static const VornColorPair& ink2();
  static const VornColorPair& muted();
  static const VornColorPair& faint();
  static const VornColorPair& line();
  static const VornColorPair& line2();
  static const VornColorPair& paper();
  static const VornColorPair& paper2();
  static const VornColorPair& sidebar();
  static const VornColorPair& card();
  static const VornColorPair& accent();
  static const VornColorPair& accentSoft();
  static const VornColorPair& accentText();
  static const VornColorPair& futureBar();
  static const VornColorPair& good();
  static const VornColorPair& warn();
  static const VornColorPair& amber();

  VornPalette() = delete;
};

}  // namespace vorn
