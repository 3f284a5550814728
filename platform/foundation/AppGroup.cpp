#include "platform/foundation/AppGroup.h"

#include <mutex>

#include "platform/foundation/Directories.h"

namespace platform {
namespace {

std::mutex& rootMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<std::filesystem::path>& rootOverride() {
  static std::optional<std::filesystem::path> root;
  return root;
}

// The identifier becomes one folder name: nothing that could climb out of the root.
bool isPlainComponent(std::string_view identifier) {
  return !identifier.empty() && identifier.front() != '.' &&
         identifier.find('/') == std::string_view::npos &&
         identifier.find('\0') == std::string_view::npos;
}

}  // namespace

std::filesystem::path appGroupRoot() {
  {
    std::lock_guard lock(rootMutex());
    if (rootOverride()) return *rootOverride();
  }
  return dataDirectory() / "group-containers";
}

void setAppGroupRoot(std::optional<std::filesystem::path> root) {
  std::lock_guard lock(rootMutex());
  rootOverride() = std::move(root);
}

std::optional<std::filesystem::path> containerForAppGroup(std::string_view identifier) {
  if (!isPlainComponent(identifier)) return std::nullopt;
  std::filesystem::path container = appGroupRoot() / std::filesystem::path(identifier);
  std::error_code error;
  if (!std::filesystem::is_directory(container, error)) return std::nullopt;
  return container;
}

ScopedAppGroupRoot::ScopedAppGroupRoot(std::filesystem::path root) {
  std::lock_guard lock(rootMutex());
  previous_ = rootOverride();
  rootOverride() = std::move(root);
}

ScopedAppGroupRoot::~ScopedAppGroupRoot() {
  std::lock_guard lock(rootMutex());
  rootOverride() = previous_;
}

}  // namespace platform
