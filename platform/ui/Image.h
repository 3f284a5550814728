#pragma once

#include <string>

#include "platform/ui/View.h"

namespace platform::ui {

// A system symbol, sized by the environment's font (about one em) and tinted with the foreground
// colour. Known names: "checkmark", "exclamationmark.triangle.fill"; any other draws nothing and
// takes no space.
class Image : public View {
 public:
  static Image systemName(std::string name);

 private:
  explicit Image(std::string name);
};

}  // namespace platform::ui
