#pragma once

namespace vorn {

// Sends the copy keystroke to the frontmost application. Supplied by the embedding app.
class CopyKeystroke {
 public:
  virtual ~CopyKeystroke() = default;
  virtual void post() = 0;
};

}  // namespace vorn
