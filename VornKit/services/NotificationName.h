#pragma once

#include <string_view>

namespace vorn {

// Names of the app's own in-process notifications. Nothing in the kit posts or observes them.
struct NotificationName {
  static constexpr std::string_view vornOpenReview = "vorn.openReview";
  static constexpr std::string_view vornOpenWordDetail = "vorn.openWordDetail";
  static constexpr std::string_view vornAddWord = "vorn.addWord";
};

}  // namespace vorn
