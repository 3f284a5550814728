#pragma once

// Points XDG_DATA_HOME at a folder while it lives and puts the previous value back afterwards,
// so that what a test makes meanwhile (a facade's session file, offline files) lands there and
// never in the user's own data folder.

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

namespace platform::testing {

class ScopedDataHome {
 public:
  explicit ScopedDataHome(const std::filesystem::path& folder) {
    if (const char* previous = ::getenv("XDG_DATA_HOME")) previous_ = previous;
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  ~ScopedDataHome() {
    if (previous_) {
      ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }
  ScopedDataHome(const ScopedDataHome&) = delete;
  ScopedDataHome& operator=(const ScopedDataHome&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace platform::testing
