#pragma once

// An observable property: subscribers hear of each effective change of the value.
// - `set` (and assignment) notifies only when the new value differs from the stored one, for
//   types with ==; for other types every assignment notifies.
// - `modify` changes the value in place and always notifies.
// Subscribers get the new value after it is stored. Main actor only (not thread-safe); a
// subscriber may subscribe, unsubscribe or assign during a notification.

#include <concepts>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

// Keeps a subscription alive; destroying or resetting it unsubscribes. It may outlive the property.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::shared_ptr<void> token) : token_(std::move(token)) {}
  void reset() { token_.reset(); }
  bool isActive() const { return token_ != nullptr; }

 private:
  std::shared_ptr<void> token_;
};

template <typename T>
class Observable {
 public:
  using Observer = std::function<void(const T&)>;

  Observable() = default;
  explicit Observable(T initial) : value_(std::move(initial)) {}
  // A property belongs to its object: its subscribers do not travel with a copy.
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;

  const T& get() const { return value_; }
  const T& operator*() const { return value_; }
  const T* operator->() const { return &value_; }

  void set(T value) {
    if constexpr (std::equality_comparable<T>) {
      if (value == value_) {
        return;
      }
    }
    value_ = std::move(value);
    notify();
  }

  Observable& operator=(T value) {
    set(std::move(value));
    return *this;
  }

  // Calls `change(T&)` on the stored value, then notifies.
  template <typename F>
  void modify(F&& change) {
    std::forward<F>(change)(value_);
    notify();
  }

  [[nodiscard]] Subscription subscribe(Observer observer) {
    auto shared = std::make_shared<Observer>(std::move(observer));
    observers_.push_back(shared);
    return Subscription(std::move(shared));
  }

 private:
  void notify() {
    // A snapshot, so that subscribing or unsubscribing from an observer is safe; an observer
    // released meanwhile is skipped.
    auto observers = observers_;
    for (const auto& weak : observers) {
      if (auto observer = weak.lock()) {
        (*observer)(value_);
      }
    }
    std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
  }

  T value_{};
  std::vector<std::weak_ptr<Observer>> observers_;
};

}  // namespace platform
