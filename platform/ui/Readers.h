#pragma once

#include <functional>

#include "platform/ui/View.h"

namespace platform::ui {

struct GeometryProxy {
  Size size;
};

// Takes the whole size it is offered and builds its content from that size at placement time; the
// content is laid out in that size and placed top-leading.
class GeometryReader : public View {
 public:
  explicit GeometryReader(std::function<View(const GeometryProxy&)> content);
};

// Builds its content from the environment in force where it stands (colour scheme, family...).
class EnvironmentReader : public View {
 public:
  explicit EnvironmentReader(std::function<View(const Environment&)> content);
};

}  // namespace platform::ui
