#pragma once

#include "VornKit/model/StarterPack.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace vorn {

// The starter packs shipped with the kit in the resource "starter-packs.json": a JSON array of
// packs. Reading never fails towards the caller: a missing, unreadable or undecodable resource
// gives an empty list (no partial list), silently.
struct StarterPacks {
  StarterPacks() = delete;

  // The packs in file order. The first use reads and decodes the resource, from any thread;
  // every later use returns the same list without reading anything.
  static const std::vector<StarterPack>& all();

  // The packs in the file at `file`, by the same rules, read afresh on each call.
  static std::vector<StarterPack> load(const std::filesystem::path& file);

  // Where the resource is found: beside the running program ("<program dir>/starter-packs.json"
  // or "<program dir>/resources/starter-packs.json"), or in the kit's data folder where the
  // install puts it, seen from the program ("<program dir>/../share/VornKit/starter-packs.json",
  // for an app installed into the kit's prefix) or in the prefix the kit was configured for
  // (CMAKE_INSTALL_PREFIX). Nothing when no candidate exists.
  static std::optional<std::filesystem::path> resourceLocation();
};

}  // namespace vorn
