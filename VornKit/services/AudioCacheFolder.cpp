#include "VornKit/services/AudioCacheFolder.h"

#include "platform/foundation/Files.h"

#include <stdexcept>
#include <system_error>

namespace vorn::testing {

AudioCacheFolder::AudioCacheFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vorn-audio-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("AudioCacheFolder: mkdtemp failed");
  }
  root_ = pattern;
  if (const char* value = std::getenv("XDG_DATA_HOME")) {
    previous_ = value;
  }
  ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
  std::filesystem::create_directories(cache());
}

AudioCacheFolder::~AudioCacheFolder() {
  if (previous_) {
    ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::filesystem::path AudioCacheFolder::put(std::string_view name, std::string_view bytes,
                                            std::optional<platform::Date> modified) const {
  const auto path = cache() / name;
  platform::writeFileAtomically(path, bytes);
  if (modified) {
    platform::setModificationDate(path, *modified);
  }
  return path;
}

std::filesystem::path AudioCacheFolder::putSparse(std::string_view name, std::uintmax_t size,
                                                  platform::Date modified) const {
  const auto path = put(name, "");
  std::filesystem::resize_file(path, size);
  platform::setModificationDate(path, modified);
  return path;
}

}  // namespace vorn::testing
