#pragma once

// Read-only views of a parsed JSON document. Records don't use these directly beyond the
// `Object` handed to their `fromJSON`; see Json.h for the record-facing helpers.
//
// A Value, Object or Array is a view into the calling thread's parsed document and remembers
// where it stands (for the key path of errors). It is valid only during the decode call that
// produced it: never keep one, and never copy one into a container that may move it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/JsonError.h"

namespace platform::json {

// How dates travel: ISO 8601 UTC text with fractional seconds (the backend) or a JSON number of
// seconds since 2001-01-01T00:00:00Z (the local files).
enum class DateForm { iso8601, secondsSince2001 };

enum class Type { null, boolean, integer, number, string, array, object };

// Name of a JSON type as used in error messages ("a string", "an object", ...).
std::string_view describe(Type type) noexcept;

class Object;
class Array;

namespace detail {

// Opaque handle to a parsed element (bit-compatible with the parser's element type).
struct Element {
  const void* document = nullptr;
  std::size_t index = 0;
};

// One step of the key path, linked to its parent; the path text is built only on failure.
struct PathNode {
  const PathNode* parent = nullptr;
  std::string_view key;
  std::size_t index = 0;
  bool isIndex = false;
};

std::string pathText(const PathNode* node);

}  // namespace detail

class Value {
 public:
  Value(detail::Element element, const detail::PathNode* parent, std::string_view key,
        DateForm form) noexcept
      : element_(element), node_{parent, key, 0, false}, form_(form) {}
  Value(detail::Element element, const detail::PathNode* parent, std::size_t index,
        DateForm form) noexcept
      : element_(element), node_{parent, {}, index, true}, form_(form) {}

  Type type() const noexcept;
  bool isNull() const noexcept { return type() == Type::null; }
  DateForm dateForm() const noexcept { return form_; }

  // Typed reads of the JSON value itself; each throws a typeMismatch naming this value's path.
  std::string_view string() const;
  bool boolean() const;
  std::int64_t int64() const;  // integral numbers only (3 and 3.0); out of range fails
  double number() const;       // any JSON number
  Object object() const;
  Array array() const;

  // Decodes this value as T (see Json.h for the supported types).
  template <class T>
  T as() const;

  std::string path() const { return detail::pathText(&node_); }
  [[noreturn]] void fail(DecodingError::Kind kind, const std::string& message) const;
  [[noreturn]] void failType(std::string_view expected) const;
  [[noreturn]] void failMissingKey(std::string_view key) const;

 private:
  friend class Object;
  friend class Array;
  detail::Element element_;
  detail::PathNode node_;
  DateForm form_;
};

class Object {
 public:
  // The record-facing reads; the strict rules:
  // - required: the key must be present, non-null and of T's JSON type;
  // - optional: missing or null gives nullopt; present and of the wrong type fails;
  // - valueOr: missing or null gives `fallback`; otherwise like required;
  // - listOrEmpty: missing or null gives an empty list; otherwise a list of T.
  // Keys the record does not read are ignored.
  template <class T>
  T required(std::string_view key) const;
  template <class T>
  std::optional<T> optional(std::string_view key) const;
  template <class T>
  T valueOr(std::string_view key, T fallback) const;
  template <class T>
  std::vector<T> listOrEmpty(std::string_view key) const;

  // The value under `key`, null when missing; valid while this Object is.
  std::optional<Value> find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key).has_value(); }

  const Value& self() const noexcept { return self_; }
  DateForm dateForm() const noexcept { return self_.form_; }

 private:
  friend class Value;
  explicit Object(const Value& self) noexcept : self_(self) {}
  Value self_;
};

class Array {
 public:
  std::size_t size() const noexcept;

  // Calls f(const Value&) for each element in order.
  template <class F>
  void forEach(F&& f) const {
    using Function = std::remove_reference_t<F>;
    auto trampoline = [](void* context, const Value& element) {
      (*static_cast<Function*>(context))(element);
    };
    forEachElement(trampoline, const_cast<void*>(static_cast<const void*>(std::addressof(f))));
  }

  template <class T>
  std::vector<T> elements() const;

  const Value& self() const noexcept { return self_; }

 private:
  friend class Value;
  explicit Array(const Value& self) noexcept : self_(self) {}
  void forEachElement(void (*callback)(void*, const Value&), void* context) const;
  Value self_;
};

}  // namespace platform::json
