#pragma once

// An observable property that anyone may read and subscribe to but only its owning class
// writes (through `value_`), for the properties of main-actor models.

#include "platform/concurrency/Observable.h"

namespace platform {

template <typename T, typename Owner>
class OwnedProperty {
 public:
  const T& get() const { return value_.get(); }
  const T& operator*() const { return value_.get(); }
  const T* operator->() const { return &value_.get(); }
  // The observer hears of each change after it is stored, on the main actor.
  [[nodiscard]] Subscription subscribe(typename Observable<T>::Observer observer) {
    return value_.subscribe(std::move(observer));
  }

 private:
  friend Owner;
  explicit OwnedProperty(T initial) : value_(std::move(initial)) {}
  Observable<T> value_;
};

}  // namespace platform
