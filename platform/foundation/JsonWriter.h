#pragma once

// A compact JSON writer: no white space, keys in the order written, RFC 8259 string escaping,
// doubles in their shortest round-trip form. Records use `field`; see Json.h.

#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/JsonError.h"
#include "platform/foundation/JsonValue.h"

namespace platform::json {

class Writer {
 public:
  explicit Writer(DateForm form) : form_(form) {}
  // Writes into `buffer` (cleared first), reusing its capacity.
  Writer(DateForm form, std::string buffer) : out_(std::move(buffer)), form_(form) { out_.clear(); }

  DateForm dateForm() const noexcept { return form_; }

  // Writes `"key":value`. An absent std::optional writes nothing at all (not even the key).
  template <class T>
  void field(std::string_view key, const T& value);
  // Like field, but an absent optional is written as `"key":null`.
  template <class T>
  void fieldOrNull(std::string_view key, const std::optional<T>& value);

  // Writes one value (in an array, or after `key`). An absent optional is written as null.
  template <class T>
  void value(const T& value);

  // The primitives the typed writes are built on.
  void beginObject() {
    separate();
    out_ += '{';
    needsComma_ = false;
  }
  void endObject() {
    out_ += '}';
    needsComma_ = true;
  }
  void beginArray() {
    separate();
    out_ += '[';
    needsComma_ = false;
  }
  void endArray() {
    out_ += ']';
    needsComma_ = true;
  }
  void key(std::string_view key);
  void null() {
    separate();
    out_ += "null";
    needsComma_ = true;
  }
  void boolean(bool value) {
    separate();
    out_ += value ? "true" : "false";
    needsComma_ = true;
  }
  template <std::integral I>
  void integer(I value) {
    separate();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, end);
    needsComma_ = true;
  }
  void number(double value);  // throws EncodingError for NaN and infinities; -0 is written 0
  void string(std::string_view value);

  const std::string& text() const noexcept { return out_; }
  std::string take() noexcept { return std::move(out_); }
  void reserve(std::size_t bytes) { out_.reserve(bytes); }

 private:
  void separate() {
    if (needsComma_) out_ += ',';
  }
  std::string out_;
  DateForm form_;
  bool needsComma_ = false;
};

}  // namespace platform::json
