#pragma once

// Field-wise equality and hashing shared by the records. A record compares and hashes its
// fields in declaration order; texts compare by Unicode canonical equivalence and hash
// consistently with it, so a precomposed letter and its decomposed form are the same value.

#include "platform/foundation/Date.h"
#include "platform/foundation/Text.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace vorn::record {

template <class T>
inline constexpr bool isOptional = false;
template <class T>
inline constexpr bool isOptional<std::optional<T>> = true;

template <class T>
inline constexpr bool isVector = false;
template <class T>
inline constexpr bool isVector<std::vector<T>> = true;

// Value equality: optionals equal when both absent or both present and equal, lists pairwise.
template <class T>
bool sameValue(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, std::string>) {
    return platform::text::textEquals(a, b);
  } else if constexpr (isOptional<T>) {
    if (a.has_value() != b.has_value()) return false;
    return !a.has_value() || sameValue(*a, *b);
  } else if constexpr (isVector<T>) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!sameValue(a[i], b[i])) return false;
    }
    return true;
  } else if constexpr (std::is_same_v<T, platform::Date>) {
    return a.secondsSinceReferenceDate == b.secondsSinceReferenceDate;
  } else {
    return a == b;
  }
}

// Compares two tuples of field references in order, stopping at the first difference.
template <class... Fields>
bool sameFields(const std::tuple<const Fields&...>& a, const std::tuple<const Fields&...>& b) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (sameValue(std::get<I>(a), std::get<I>(b)) && ...);
  }
  (std::index_sequence_for<Fields...>{});
}

// Feeds values in order into one hash; an optional feeds its presence then its value, a list
// its count then its elements.
class FieldHasher {
 public:
  template <class T>
  void feed(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
      mix(platform::text::hashText(value));
    } else if constexpr (isOptional<T>) {
      mix(value.has_value() ? 1 : 0);
      if (value.has_value()) feed(*value);
    } else if constexpr (isVector<T>) {
      mix(value.size());
      for (const auto& element : value) feed(element);
    } else if constexpr (std::is_same_v<T, platform::Date>) {
      mix(std::hash<double>{}(value.secondsSinceReferenceDate));
    } else {
      mix(std::hash<T>{}(value));
    }
  }

  template <class... Fields>
  void feedAll(const std::tuple<const Fields&...>& fields) {
    std::apply([this](const auto&... field) { (this->feed(field), ...); }, fields);
  }

  std::size_t value() const { return seed_; }

 private:
  void mix(std::size_t h) { seed_ ^= h + 0x9e3779b97f4a7c15ULL + (seed_ << 6) + (seed_ >> 2); }

  std::size_t seed_ = 0;
};

template <class... Fields>
std::size_t hashFields(const std::tuple<const Fields&...>& fields) {
  FieldHasher hasher;
  hasher.feedAll(fields);
  return hasher.value();
}

}  // namespace vorn::record
