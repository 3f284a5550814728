#pragma once

#include <optional>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

// The spacing a stack uses between adjacent children when none is given.
inline constexpr double defaultStackSpacing = 8;

// Children top to bottom. Empty children are dropped first and take no spacing; a Group's views
// count as separate children. Spacing (default 8) lies between every pair of remaining children.
class VStack : public View {
 public:
  explicit VStack(std::vector<View> children);
  VStack(HorizontalAlignment alignment, std::vector<View> children);
  VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
};

// Children leading to trailing, aligned on the cross axis (top, centre, bottom or first text
// baseline).
class HStack : public View {
 public:
  explicit HStack(std::vector<View> children);
  HStack(VerticalAlignment alignment, std::vector<View> children);
  HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
};

// Children drawn over each other in order, each placed by `alignment` within the stack.
class ZStack : public View {
 public:
  explicit ZStack(std::vector<View> children);
  ZStack(Alignment alignment, std::vector<View> children);
};

// Flexible space along its stack's axis, never shorter than `minLength` (default 8).
class Spacer : public View {
 public:
  explicit Spacer(std::optional<double> minLength = std::nullopt);
};

// Several views that a stack treats as its own children, as a list built in a loop.
class Group : public View {
 public:
  explicit Group(std::vector<View> children);
};

}  // namespace platform::ui
