#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vorn {

// The pasteboard's change count, plain text and kind, read together.
struct PasteboardState {
  enum class Kind { empty, string, nonText };

  std::int64_t changeCount = 0;
  std::optional<std::string> string;  // the plain text on the pasteboard, if any
  Kind kind = Kind::empty;

  friend bool operator==(const PasteboardState&, const PasteboardState&) = default;
};

}  // namespace vorn
