#pragma once

// Tests only: counts the copy keystrokes and runs an action for each, standing for the
// frontmost application's answer to it.

#include "VornKit/services/CopyKeystroke.h"

#include <functional>

namespace vorn::testing {

class RecordingCopyKeystroke : public CopyKeystroke {
 public:
  std::function<void()> onPost;

  void post() override {
    ++posts_;
    if (onPost) {
      onPost();
    }
  }

  int posts() const { return posts_; }

 private:
  int posts_ = 0;
};

}  // namespace vorn::testing
