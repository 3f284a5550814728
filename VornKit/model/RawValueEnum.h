#pragma once

// The enumerations of the model travel as a fixed raw value per case (a text or an integer).
// Each enumeration specialises RawValueTable with its cases in declaration order; the functions
// below then give every enumeration the same members: rawValue, fromRawValue and allCases.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vorn {

// Specialised per enumeration:
//   using Raw = std::string_view or std::int64_t;
//   static constexpr std::array<std::pair<E, Raw>, N> entries{...};   // declaration order
//   static constexpr bool listsAllCases = true or false;              // whether allCases exists
template <class E>
struct RawValueTable;

template <class E>
concept RawValueEnum = requires {
  RawValueTable<E>::entries;
};

template <RawValueEnum E>
using RawValueOf = typename RawValueTable<E>::Raw;

// The raw value of a case.
template <RawValueEnum E>
constexpr RawValueOf<E> rawValue(E value) {
  for (const auto& [c, raw] : RawValueTable<E>::entries) {
    if (c == value) return raw;
  }
  return RawValueTable<E>::entries.front().second;  // unreachable for a declared case
}

// The case whose raw value equals `raw` exactly (texts byte for byte), or nothing.
template <RawValueEnum E>
constexpr std::optional<E> fromRawValue(RawValueOf<E> raw) {
  for (const auto& [c, r] : RawValueTable<E>::entries) {
    if (r == raw) return c;
  }
  return std::nullopt;
}

// The same lookup in the form the JSON coding helpers call (found by argument-dependent lookup),
// so every enumeration here travels as its bare raw value.
template <RawValueEnum E>
constexpr std::optional<E> fromRawValue(std::type_identity<E>, RawValueOf<E> raw) {
  return fromRawValue<E>(raw);
}

// Every case in declaration order, for the enumerations that list their cases.
template <RawValueEnum E>
requires(RawValueTable<E>::listsAllCases) constexpr auto allCases() {
  constexpr auto& entries = RawValueTable<E>::entries;
  std::array<E, entries.size()> cases{};
  for (std::size_t i = 0; i < entries.size(); ++i) cases[i] = entries[i].first;
  return cases;
}

}  // namespace vorn
