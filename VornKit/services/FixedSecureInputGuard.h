#pragma once

// Tests only: a secure-input guard whose answers the test sets.

#include "VornKit/services/SecureInputGuard.h"

namespace vorn::testing {

class FixedSecureInputGuard : public SecureInputGuard {
 public:
  bool secureInputActive = false;
  std::optional<bool> permits;

  bool isSecureInputActive() override { return secureInputActive; }
  std::optional<bool> permitsRead() override { return permits; }
};

}  // namespace vorn::testing
