#pragma once

#include "platform/concurrency/Observable.h"

#include <vector>

namespace platform::testing {

// Records each notification of an Observable, for tests of who notifies when.
template <typename T>
class ChangeRecorder {
 public:
  explicit ChangeRecorder(Observable<T>& property)
      : subscription_(property.subscribe([this](const T& value) { values_.push_back(value); })) {}
  ChangeRecorder(const ChangeRecorder&) = delete;
  ChangeRecorder& operator=(const ChangeRecorder&) = delete;

  int count() const { return static_cast<int>(values_.size()); }
  const std::vector<T>& values() const { return values_; }

 private:
  std::vector<T> values_;
  Subscription subscription_;
};

}  // namespace platform::testing
