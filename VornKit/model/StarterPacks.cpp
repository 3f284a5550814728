#include "VornKit/model/StarterPacks.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"

#include <system_error>

namespace vorn {

namespace {

constexpr const char* resourceFileName = "starter-packs.json";

std::optional<std::filesystem::path> programDirectory() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return program.parent_path();
}

}  // namespace

std::optional<std::filesystem::path> StarterPacks::resourceLocation() {
  std::vector<std::filesystem::path> candidates;
  if (const auto dir = programDirectory()) {
    candidates.push_back(*dir / resourceFileName);
    candidates.push_back(*dir / "resources" / resourceFileName);
    candidates.push_back(*dir / ".." / VORN_DATA_FOLDER / resourceFileName);
  }
  candidates.push_back(std::filesystem::path(VORN_INSTALLED_DATA_DIR) / resourceFileName);
  for (const auto& candidate : candidates) {
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

std::vector<StarterPack> StarterPacks::load(const std::filesystem::path& file) {
  // Any failure, reading or decoding, leaves the whole list empty; nothing is reported.
  try {
    const std::string bytes = platform::readFile(file);
    return platform::json::decode<std::vector<StarterPack>>(
        bytes, platform::json::DateForm::secondsSince2001);
  } catch (...) {
    return {};
  }
}

const std::vector<StarterPack>& StarterPacks::all() {
  static const std::vector<StarterPack> packs = [] {
    const auto location = resourceLocation();
    return location ? load(*location) : std::vector<StarterPack>{};
  }();
  return packs;
}

}  // namespace vorn
