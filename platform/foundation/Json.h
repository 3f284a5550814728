#pragma once

// JSON coding for records: the one place that holds the strict reading rules and the compact
// writing rules, so that records only list their keys.
//
// A record writes two members; the helpers open and close the object around them:
//
//     struct Meaning {
//         std::string pos, zh, en;
//         static Meaning fromJSON(const platform::json::Object& o) {
//             return {o.required<std::string>("pos"), o.required<std::string>("zh"),
//                     o.required<std::string>("en")};
//         }
//         void toJSON(platform::json::Writer& w) const {
//             w.field("pos", pos); w.field("zh", zh); w.field("en", en);
//         }
//     };
//
//     // inside Word::fromJSON (keys read in field order, so the first failing key is reported):
//     o.required<platform::Uuid>("id");
//     o.optional<std::string>("gist");                         // missing or null -> nullopt
//     o.required<std::vector<Meaning>>("meanings");
//     o.listOrEmpty<Collocation>("collocations");              // missing or null -> {}
//     o.optional<platform::Date>("ai_generated_at");           // in the reader's date form
//     o.required<WordStatus>("status");                        // by raw value, see below
//     o.valueOr<std::int64_t>("lapses", 0);                    // missing or null -> 0
//     // inside Word::toJSON:
//     w.field("gist", gist);                                   // absent optional: key left out
//     w.field("collocations", collocations);                   // empty list: written as []
//     w.fieldOrNull("input", input);                           // absent optional: "input":null
//
//     Word word = platform::json::decode<Word>(text, platform::json::DateForm::iso8601);
//     auto words = platform::json::decode<std::vector<Word>>(text, DateForm::secondsSince2001);
//     std::string json = platform::json::encode(word, DateForm::iso8601);
//
// Supported types: std::string, bool, integers (JSON numbers that are integral and in range),
// double (any JSON number; written shortest round-trip, non-finite throws EncodingError),
// platform::Date (in the date form of the reader/writer), platform::Uuid (read in either letter
// case, written as upper-case canonical text), std::vector<T>, std::optional<T> (null when
// absent), records with `static T fromJSON(const Object&)` and/or `void toJSON(Writer&) const`,
// and enumerations that declare, in their own namespace (found by argument-dependent lookup):
//
//     std::string_view rawValue(WordStatus);      // or an integer type, e.g. std::int64_t
//     std::optional<WordStatus> fromRawValue(std::type_identity<WordStatus>, std::string_view);
//
// Any other type can be supported by specialising `platform::json::Coding<T>`.
//
// Failures: decoding throws DecodingError naming the key path (`meanings[2].pos: key not found`);
// malformed JSON, invalid UTF-8 and nesting deeper than `maxDepth` fail the same way at the top
// level. Decoding runs on any thread; each thread reuses its own parser (and encoding its own
// output buffer) for documents up to 4 MiB, and a larger document gets one of its own, released
// when the call ends, so that no thread keeps the memory of the largest document it has met.

#include <charconv>
#include <concepts>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/JsonError.h"
#include "platform/foundation/JsonValue.h"
#include "platform/foundation/JsonWriter.h"
#include "platform/foundation/Uuid.h"

namespace platform::json {

// Deepest nesting of arrays and objects accepted by decoding.
inline constexpr std::size_t maxDepth = 128;

// The customisation point: `static T decode(const Value&)` and `static void encode(Writer&, const
// T&)`.
template <class T>
struct Coding;

template <class T>
concept DecodableRecord = requires(const Object& object) {
  { T::fromJSON(object) } -> std::same_as<T>;
};
template <class T>
concept EncodableRecord = requires(const T& record, Writer& writer) {
  record.toJSON(writer);
};

template <class E>
concept RawValueEnum = std::is_enum_v<E> && requires(E e) {
  rawValue(e);
  { fromRawValue(std::type_identity<E>{}, rawValue(e)) } -> std::same_as<std::optional<E>>;
};

// ---- Top level ------------------------------------------------------------------------------

// Parses `json` and calls f(const Value& root); the root and everything read from it are valid
// only inside f.
template <class F>
void read(std::string_view json, DateForm form, F&& f);

template <class T>
T decode(std::string_view json, DateForm form);
// The same for text held in a string. The parser reads a little past the text's end, so other
// text is first copied into a buffer with room for that; a string with enough spare capacity
// (readFile leaves it) is parsed where it lies, which spares a copy of a large document.
template <class T>
T decode(const std::string& json, DateForm form);
template <class T>
T decode(const char* json, DateForm form) {
  return decode<T>(std::string_view(json), form);
}

template <class T>
std::string encode(const T& value, DateForm form);

// ---- Codings of the supported types ---------------------------------------------------------

template <>
struct Coding<std::string> {
  static std::string decode(const Value& v) { return std::string(v.string()); }
  static void encode(Writer& w, std::string_view s) { w.string(s); }
};

template <>
struct Coding<std::string_view> {
  static void encode(Writer& w, std::string_view s) { w.string(s); }
};

template <std::size_t N>
struct Coding<char[N]> {
  static void encode(Writer& w, const char (&s)[N]) { w.string(std::string_view(s)); }
};

template <>
struct Coding<bool> {
  static bool decode(const Value& v) { return v.boolean(); }
  static void encode(Writer& w, bool b) { w.boolean(b); }
};

namespace detail {
[[noreturn]] void failIntegerRange(const Value& value);
}  // namespace detail

// Defined in the class: clang 14 does not match an out-of-class definition to a member of a
// constrained partial specialisation.
template <std::integral I>
requires(!std::same_as<I, bool>) struct Coding<I> {
  static I decode(const Value& v) {
    const std::int64_t raw = v.int64();
    if constexpr (std::is_signed_v<I>) {
      if (raw < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
          raw > static_cast<std::int64_t>(std::numeric_limits<I>::max()))
        detail::failIntegerRange(v);
    } else {
      if (raw < 0 || static_cast<std::uint64_t>(raw) > std::numeric_limits<I>::max())
        detail::failIntegerRange(v);
    }
    return static_cast<I>(raw);
  }
  static void encode(Writer& w, I i) { w.integer(i); }
};

template <>
struct Coding<double> {
  static double decode(const Value& v) { return v.number(); }
  static void encode(Writer& w, double d) { w.number(d); }
};

template <>
struct Coding<Date> {
  static Date decode(const Value& v);
  static void encode(Writer& w, const Date& date);
};

template <>
struct Coding<Uuid> {
  static Uuid decode(const Value& v);
  static void encode(Writer& w, const Uuid& id);
};

template <class T>
struct Coding<std::vector<T>> {
  static std::vector<T> decode(const Value& v) { return v.array().template elements<T>(); }
  static void encode(Writer& w, const std::vector<T>& list) {
    w.beginArray();
    for (const auto& element : list) w.value(element);
    w.endArray();
  }
};

template <class T>
struct Coding<std::optional<T>> {
  static std::optional<T> decode(const Value& v) {
    if (v.isNull()) return std::nullopt;
    return v.as<T>();
  }
  static void encode(Writer& w, const std::optional<T>& value) {
    if (value)
      w.value(*value);
    else
      w.null();
  }
};

template <class T>
requires(DecodableRecord<T> || EncodableRecord<T>) struct Coding<T> {
  static T decode(const Value& v) requires DecodableRecord<T> { return T::fromJSON(v.object()); }
  static void encode(Writer& w, const T& record) requires EncodableRecord<T> {
    w.beginObject();
    record.toJSON(w);
    w.endObject();
  }
};

template <RawValueEnum E>
struct Coding<E> {
  using Raw = std::remove_cvref_t<decltype(rawValue(std::declval<E>()))>;
  static E decode(const Value& v) {
    if constexpr (std::is_integral_v<Raw>) {
      const Raw raw = Coding<Raw>::decode(v);
      if (auto e = fromRawValue(std::type_identity<E>{}, raw)) return *e;
      v.fail(DecodingError::Kind::dataCorrupted, "unknown raw value " + std::to_string(raw));
    } else {
      const std::string_view raw = v.string();
      if (auto e = fromRawValue(std::type_identity<E>{}, raw)) return *e;
      v.fail(DecodingError::Kind::dataCorrupted, "unknown raw value \"" + std::string(raw) + "\"");
    }
  }
  static void encode(Writer& w, E e) { w.value(rawValue(e)); }
};

// ---- Implementation of the templates --------------------------------------------------------

namespace detail {
[[noreturn]] void failNull(const Value& value);
// `padded`: the bytes just past the text may be read.
void parse(std::string_view json, bool padded, DateForm form, void (*callback)(void*, const Value&),
           void* context);
bool hasParsePadding(const std::string& json) noexcept;
// The calling thread's output buffer: growing a large text step by step costs far more than
// writing it, so encodes reuse one buffer and hand out an exact-size copy of what they wrote. A
// large text is handed out as it is, in its buffer, which the thread then does not keep.
std::string borrowBuffer() noexcept;
std::string finishEncoding(std::string written);

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

template <class T>
T Value::as() const {
  return Coding<std::remove_cvref_t<T>>::decode(*this);
}

template <class T>
T Object::required(std::string_view key) const {
  const auto value = find(key);
  if (!value) self_.failMissingKey(key);
  if (value->isNull()) detail::failNull(*value);
  return value->as<T>();
}

template <class T>
std::optional<T> Object::optional(std::string_view key) const {
  const auto value = find(key);
  if (!value || value->isNull()) return std::nullopt;
  return value->as<T>();
}

template <class T>
T Object::valueOr(std::string_view key, T fallback) const {
  const auto value = find(key);
  if (!value || value->isNull()) return fallback;
  return value->as<T>();
}

template <class T>
std::vector<T> Object::listOrEmpty(std::string_view key) const {
  return valueOr<std::vector<T>>(key, {});
}

template <class T>
std::vector<T> Array::elements() const {
  std::vector<T> result;
  result.reserve(size());
  forEach([&](const Value& element) { result.push_back(element.as<T>()); });
  return result;
}

template <class T>
void Writer::field(std::string_view name, const T& value) {
  if constexpr (detail::IsOptional<T>::value) {
    if (!value) return;
    key(name);
    this->value(*value);
  } else {
    key(name);
    this->value(value);
  }
}

template <class T>
void Writer::fieldOrNull(std::string_view name, const std::optional<T>& value) {
  key(name);
  this->value(value);
}

template <class T>
void Writer::value(const T& value) {
  Coding<std::remove_cvref_t<T>>::encode(*this, value);
}

namespace detail {
template <class F>
void read(std::string_view json, bool padded, DateForm form, F&& f) {
  using Function = std::remove_reference_t<F>;
  auto trampoline = [](void* context, const Value& root) {
    (*static_cast<Function*>(context))(root);
  };
  parse(json, padded, form, trampoline,
        const_cast<void*>(static_cast<const void*>(std::addressof(f))));
}

template <class T>
T decode(std::string_view json, bool padded, DateForm form) {
  std::optional<T> result;
  read(json, padded, form, [&](const Value& root) { result.emplace(root.as<T>()); });
  return std::move(*result);
}
}  // namespace detail

template <class F>
void read(std::string_view json, DateForm form, F&& f) {
  detail::read(json, false, form, std::forward<F>(f));
}

template <class T>
T decode(std::string_view json, DateForm form) {
  return detail::decode<T>(json, false, form);
}

template <class T>
T decode(const std::string& json, DateForm form) {
  return detail::decode<T>(json, detail::hasParsePadding(json), form);
}

template <class T>
std::string encode(const T& value, DateForm form) {
  Writer writer(form, detail::borrowBuffer());
  writer.value(value);
  return detail::finishEncoding(writer.take());
}

}  // namespace platform::json
