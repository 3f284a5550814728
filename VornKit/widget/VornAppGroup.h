#pragma once

#include <string_view>

namespace vorn {

// Names the container the app and its widget share. The app, the widget and the group
// entitlement of both must name the same container.
struct VornAppGroup {
  VornAppGroup() = delete;

  // The plain group identifier: the platform's group prefix and the product's reverse-DNS name.
  static constexpr std::string_view identifier = "group.com.vorn.vu";
  // The macOS form: the developer team identifier, a dot and the reverse-DNS name.
  static constexpr std::string_view macIdentifier = "7VQ2M8KX4R.com.vorn.vu";
  // The identifier in use.
  static constexpr std::string_view current = macIdentifier;
};

}  // namespace vorn
