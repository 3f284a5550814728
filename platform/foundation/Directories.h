#pragma once

// The user's folders after the XDG base-directory conventions. Environment variables are read
// at each call; a value that is unset, empty or not an absolute path is ignored, as the
// conventions say. May run on any thread.

#include <filesystem>
#include <optional>

namespace platform {

// $HOME, or the password database's home folder when HOME is unset.
std::filesystem::path homeDirectory();

// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path dataDirectory();

// $XDG_CACHE_HOME, else ~/.cache.
std::filesystem::path cachesDirectory();

// Where an application keeps its own support files: the data folder.
std::filesystem::path applicationSupportDirectory();

}  // namespace platform
