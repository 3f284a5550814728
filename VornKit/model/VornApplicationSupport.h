#pragma once

#include <filesystem>
#include <string_view>

#include "platform/foundation/Directories.h"

namespace vorn {

// The kit's own folder in the user's application-support folder, where its local files live
// (the offline review files among them). On this platform that folder is the user's data
// folder, shared by every application, so the kit keeps to a folder named by the product's
// reverse-DNS identifier, as a sandboxed app's own container would keep it apart.
struct VornApplicationSupport {
  VornApplicationSupport() = delete;

  static constexpr std::string_view folderName = "com.vorn.vu";

  // ${XDG_DATA_HOME:-~/.local/share}/com.vorn.vu, read afresh at each call; may not exist yet.
  static std::filesystem::path directory() {
    return platform::applicationSupportDirectory() / folderName;
  }
};

}  // namespace vorn
