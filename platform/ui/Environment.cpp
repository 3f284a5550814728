#include "platform/ui/Environment.h"

namespace platform::ui {

Color Environment::primaryColor() const {
  return colorScheme == ColorScheme::dark ? Color::white() : Color::black();
}

}  // namespace platform::ui
