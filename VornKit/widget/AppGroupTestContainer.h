#pragma once

// Test support (header only, not part of the library): a temporary app-group root holding one
// group's container, set as the root in use for the fixture's lifetime.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/foundation/AppGroup.h"

namespace vorn::testing {

class AppGroupTestContainer {
 public:
  static constexpr std::string_view groupID = "TESTTEAM01.com.vorn.test";

  AppGroupTestContainer() : root_(makeTemporaryRoot()), scope_(root_) {
    std::filesystem::create_directories(container());
  }
  ~AppGroupTestContainer() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  AppGroupTestContainer(const AppGroupTestContainer&) = delete;
  AppGroupTestContainer& operator=(const AppGroupTestContainer&) = delete;

  std::filesystem::path root() const { return root_; }
  std::filesystem::path container() const { return root_ / groupID; }
  std::filesystem::path snapshotFile() const { return container() / "widget_snapshot.json"; }

  void writeSnapshotFile(std::string_view bytes) const {
    std::ofstream out(snapshotFile(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string readSnapshotFile() const {
    std::ifstream in(snapshotFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  static std::filesystem::path makeTemporaryRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-group-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }

  std::filesystem::path root_;
  platform::ScopedAppGroupRoot scope_;
};

}  // namespace vorn::testing
