#include "platform/foundation/Directories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {
namespace {

// An environment folder as the XDG conventions accept it: set, non-empty and absolute.
std::optional<std::filesystem::path> absoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::filesystem::path path(value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

std::filesystem::path homeDirectory() {
  if (auto home = absoluteFromEnvironment("HOME")) return *home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0') {
    return found->pw_dir;
  }
  return "/";
}

std::filesystem::path dataDirectory() {
  if (auto data = absoluteFromEnvironment("XDG_DATA_HOME")) return *data;
  return homeDirectory() / ".local" / "share";
}

std::filesystem::path cachesDirectory() {
  if (auto caches = absoluteFromEnvironment("XDG_CACHE_HOME")) return *caches;
  return homeDirectory() / ".cache";
}

std::filesystem::path applicationSupportDirectory() { return dataDirectory(); }

}  // namespace platform
