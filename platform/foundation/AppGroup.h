#pragma once

// The shared container of an app group: the folder the app and its widget both see,
// `<root>/<identifier>/` with the root `${XDG_DATA_HOME:-~/.local/share}/group-containers`
// unless the widget host's command line names another. Thread-safe.

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// The container folder of the group `identifier`; nothing when that folder does not exist
// (the group is not set up) or the identifier is not a single plain path component.
std::optional<std::filesystem::path> containerForAppGroup(std::string_view identifier);

// The folder that holds the group containers now in use.
std::filesystem::path appGroupRoot();

// Makes `root` the folder that holds the group containers (the host's command line), or goes
// back to the default for nothing.
void setAppGroupRoot(std::optional<std::filesystem::path> root);

// Sets the root for its lifetime, then restores the one before (tests).
class ScopedAppGroupRoot {
 public:
  explicit ScopedAppGroupRoot(std::filesystem::path root);
  ~ScopedAppGroupRoot();
  ScopedAppGroupRoot(const ScopedAppGroupRoot&) = delete;
  ScopedAppGroupRoot& operator=(const ScopedAppGroupRoot&) = delete;

 private:
  std::optional<std::filesystem::path> previous_;
};

}  // namespace platform
