#pragma once

#include <optional>

namespace vorn {

// Whether reading the selection is allowed now. Supplied by the embedding app.
class SecureInputGuard {
 public:
  virtual ~SecureInputGuard() = default;
  // True while secure text entry is on.
  virtual bool isSecureInputActive() = 0;
  // False forbids the read; nothing or true allow it.
  virtual std::optional<bool> permitsRead() = 0;
};

}  // namespace vorn
