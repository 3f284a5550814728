#include "platform/foundation/Json.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Text.h"

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace platform::json {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

static_assert(sizeof(element) == sizeof(detail::Element) && std::is_trivially_copyable_v<element>,
              "detail::Element must mirror the parser's element");

element unwrap(detail::Element e) { return std::bit_cast<element>(e); }
detail::Element wrap(element e) { return std::bit_cast<detail::Element>(e); }

std::string quoted(std::string_view text) {
  std::string result = "\"";
  result += text;
  result += '"';
  return result;
}

// A parser keeps the buffers of the largest document it has parsed, about ten times that
// document's size (more for bracket-heavy text), and a thread's parser and output buffer live as
// long as the thread. So only documents up to this size go through them; a larger one gets a
// parser or buffer of its own, freed when its decode or encode ends.
constexpr std::size_t kReusedCapacity = 4u << 20;

// One parser per thread: building one costs far more than a small parse. A decode that starts
// while this thread's parser is still in use (a fromJSON that decodes another text) gets its own.
struct ThreadParser {
  simdjson::dom::parser parser;
  bool busy = false;
  ThreadParser() {
    if (parser.allocate(64 * 1024, maxDepth) != simdjson::SUCCESS) throw std::bad_alloc();
  }
};

}  // namespace

// ---- Errors ---------------------------------------------------------------------------------

DecodingError::DecodingError(Kind kind, std::string path, const std::string& message)
    : std::runtime_error(path.empty() ? message : path + ": " + message),
      kind_(kind),
      path_(std::move(path)) {}

std::string_view describe(Type type) noexcept {
  switch (type) {
    case Type::null: return "null";
    case Type::boolean: return "a boolean";
    case Type::integer: return "an integer";
    case Type::number: return "a number";
    case Type::string: return "a string";
    case Type::array: return "an array";
    case Type::object: return "an object";
  }
  return "a value";
}

std::string detail::pathText(const PathNode* node) {
  std::vector<const PathNode*> steps;
  for (; node != nullptr; node = node->parent) {
    if (node->isIndex || !node->key.empty() || node->parent != nullptr) steps.push_back(node);
  }
  std::string text;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    const PathNode& step = **it;
    if (step.isIndex) {
      text += '[';
      text += std::to_string(step.index);
      text += ']';
    } else {
      if (!text.empty()) text += '.';
      text += step.key;
    }
  }
  return text;
}

// ---- Value ----------------------------------------------------------------------------------

Type Value::type() const noexcept {
  switch (unwrap(element_).type()) {
    case element_type::ARRAY: return Type::array;
    case element_type::OBJECT: return Type::object;
    case element_type::INT64:
    case element_type::UINT64: return Type::integer;
    case element_type::DOUBLE: return Type::number;
    case element_type::STRING: return Type::string;
    case element_type::BOOL: return Type::boolean;
    case element_type::NULL_VALUE: return Type::null;
  }
  return Type::null;
}

void Value::fail(DecodingError::Kind kind, const std::string& message) const {
  throw DecodingError(kind, path(), message);
}

void Value::failType(std::string_view expected) const {
  const Type found = type();
  fail(found == Type::null ? DecodingError::Kind::valueNotFound : DecodingError::Kind::typeMismatch,
       "expected " + std::string(expected) + ", found " + std::string(describe(found)));
}

void Value::failMissingKey(std::string_view key) const {
  const detail::PathNode child{&node_, key, 0, false};
  throw DecodingError(DecodingError::Kind::keyNotFound, detail::pathText(&child), "key not found");
}

std::string_view Value::string() const {
  std::string_view text;
  if (unwrap(element_).get_string().get(text) != simdjson::SUCCESS) failType("a string");
  return text;
}

bool Value::boolean() const {
  bool flag = false;
  if (unwrap(element_).get_bool().get(flag) != simdjson::SUCCESS) failType("a boolean");
  return flag;
}

std::int64_t Value::int64() const {
  const element e = unwrap(element_);
  switch (e.type()) {
    case element_type::INT64: return e.get_int64().value_unsafe();
    case element_type::UINT64:
      fail(DecodingError::Kind::typeMismatch, "number " +
                                                  std::to_string(e.get_uint64().value_unsafe()) +
                                                  " does not fit a 64-bit integer");
    case element_type::DOUBLE: {
      // 3.0 and 1e3 are integers written another way; 2^63 itself is just out of range.
      const double d = e.get_double().value_unsafe();
      if (d != std::trunc(d))
        fail(DecodingError::Kind::typeMismatch, "expected an integer, found a fraction");
      if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        fail(DecodingError::Kind::typeMismatch, "number does not fit a 64-bit integer");
      return static_cast<std::int64_t>(d);
    }
    default: failType("an integer");
  }
}

double Value::number() const {
  double d = 0;
  if (unwrap(element_).get_double().get(d) != simdjson::SUCCESS) failType("a number");
  return d;
}

Object Value::object() const {
  if (unwrap(element_).type() != element_type::OBJECT) failType("an object");
  return Object(*this);
}

Array Value::array() const {
  if (unwrap(element_).type() != element_type::ARRAY) failType("an array");
  return Array(*this);
}

void detail::failNull(const Value& value) {
  value.fail(DecodingError::Kind::valueNotFound, "value is null");
}

void detail::failIntegerRange(const Value& value) {
  value.fail(DecodingError::Kind::typeMismatch, "number does not fit the integer type");
}

// ---- Object and Array -----------------------------------------------------------------------

std::optional<Value> Object::find(std::string_view key) const {
  // The keys of a record are few: a linear scan beats building an index.
  const simdjson::dom::object fields = unwrap(self_.element_).get_object().value_unsafe();
  element child;
  if (fields.at_key(key).get(child) != simdjson::SUCCESS) return std::nullopt;
  return Value(wrap(child), &self_.node_, key, self_.form_);
}

std::size_t Array::size() const noexcept {
  // Copied out first: value_unsafe() refers into the temporary result.
  const simdjson::dom::array elements = unwrap(self_.element_).get_array().value_unsafe();
  return elements.size();
}

void Array::forEachElement(void (*callback)(void*, const Value&), void* context) const {
  // Copied out first: value_unsafe() refers into the temporary result.
  const simdjson::dom::array elements = unwrap(self_.element_).get_array().value_unsafe();
  std::size_t index = 0;
  for (element child : elements) {
    const Value value(wrap(child), &self_.node_, index++, self_.form_);
    callback(context, value);
  }
}

// ---- Writer ---------------------------------------------------------------------------------

void Writer::key(std::string_view name) {
  string(name);
  out_ += ':';
  needsComma_ = false;
}

void Writer::number(double value) {
  if (!std::isfinite(value)) throw EncodingError("cannot encode a non-finite number in JSON");
  // Negative zero would go out as "-0", which readers (ours too) take as the integer 0; written
  // as 0 it reads back as what was written, so a record read back writes the same text again.
  if (value == 0) value = 0;
  separate();
  char digits[32];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  // Shortest form can be a long run of digits (2^70 is "1180591620717411303424"); readers
  // that take digit runs as integers reject those beyond 64 bits, so such values go out in
  // exponent form.
  if (std::abs(value) >= 0x1p63 &&
      std::find_if(digits, end, [](char c) { return c == '.' || c == 'e'; }) == end)
    end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific).ptr;
  out_.append(digits, end);
  needsComma_ = true;
}

void Writer::string(std::string_view text) {
  // JSON text is UTF-8, and our reader rejects anything else: ill-formed bytes (say from a
  // capture) go out as U+FFFD so that what we write can always be read back.
  if (!simdjson::validate_utf8(text.data(), text.size())) {
    const std::string repaired = text::validated(text);
    string(repaired);
    return;
  }
  static constexpr char hex[] = "0123456789abcdef";
  separate();
  out_ += '"';
  std::size_t plainStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out_.append(text, plainStart, i - plainStart);
    plainStart = i + 1;
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\n': out_ += "\\n"; break;
      case '\r': out_ += "\\r"; break;
      case '\t': out_ += "\\t"; break;
      case '\b': out_ += "\\b"; break;
      case '\f': out_ += "\\f"; break;
      default:
        out_ += "\\u00";
        out_ += hex[c >> 4];
        out_ += hex[c & 0xF];
    }
  }
  out_.append(text, plainStart, text.size() - plainStart);
  out_ += '"';
  needsComma_ = true;
}

namespace {
thread_local std::string outputBuffer;
}

std::string detail::borrowBuffer() noexcept { return std::move(outputBuffer); }

std::string detail::finishEncoding(std::string written) {
  if (written.capacity() > kReusedCapacity) return written;
  std::string result(written);
  // A nested encode may hand back a smaller buffer after the outer one; keep the larger.
  if (written.capacity() > outputBuffer.capacity()) outputBuffer = std::move(written);
  return result;
}

// ---- Dates and identifiers ------------------------------------------------------------------

Date Coding<Date>::decode(const Value& v) {
  if (v.dateForm() == DateForm::secondsSince2001) return Date{v.number()};
  const std::string_view text = v.string();
  if (auto date = parseIso8601(text)) return *date;
  v.fail(DecodingError::Kind::dataCorrupted, "expected an ISO 8601 date, found " + quoted(text));
}

void Coding<Date>::encode(Writer& w, const Date& date) {
  if (!std::isfinite(date.secondsSinceReferenceDate))
    throw EncodingError("cannot encode a non-finite date");
  if (w.dateForm() == DateForm::secondsSince2001) {
    w.number(date.secondsSinceReferenceDate);
    return;
  }
  // Text that no reader could take back is refused here rather than sent.
  if (!hasIso8601Year(date))
    throw EncodingError("cannot encode a date outside the years 0000-9999 as ISO 8601");
  w.string(iso8601String(date));
}

Uuid Coding<Uuid>::decode(const Value& v) {
  const std::string_view text = v.string();
  if (auto id = Uuid::parse(text)) return *id;
  v.fail(DecodingError::Kind::dataCorrupted, "expected a UUID, found " + quoted(text));
}

void Coding<Uuid>::encode(Writer& w, const Uuid& id) { w.string(id.uuidString()); }

// ---- Parsing --------------------------------------------------------------------------------

// readFile leaves this room so that a file's text is parsed where it lies, without a copy.
static_assert(readFileSpareCapacity >= simdjson::SIMDJSON_PADDING);

bool detail::hasParsePadding(const std::string& json) noexcept {
  return json.capacity() - json.size() >= simdjson::SIMDJSON_PADDING;
}

namespace {

// Whether `e`, when it is a container at nesting level `level`, or a container inside it lies
// deeper than `maxDepth`. Scalars nest nothing.
bool nestsTooDeep(element e, std::size_t level) {
  const bool container = e.type() == element_type::ARRAY || e.type() == element_type::OBJECT;
  if (!container) return false;
  if (level > maxDepth) return true;
  if (e.type() == element_type::ARRAY) {
    return std::ranges::any_of(e.get_array().value_unsafe(),
                               [&](element child) { return nestsTooDeep(child, level + 1); });
  }
  return std::ranges::any_of(e.get_object().value_unsafe(), [&](const auto& field) {
    return nestsTooDeep(field.value, level + 1);
  });
}

// The parser counts a container as a level only once it holds something: with room for
// `maxDepth` levels it refuses a document whose containers at level `maxDepth` hold values, and
// with one level more it takes an empty container at level `maxDepth + 1`. So a document refused
// as too deep is parsed again with a level to spare, and its containers counted; only documents
// this close to the limit pay for the second parse.
simdjson::error_code parseWithLevelToSpare(std::string_view json, bool padded,
                                           std::optional<simdjson::dom::parser>& parser,
                                           element& root) {
  auto& own = parser.emplace();
  if (own.allocate(json.size(), maxDepth + 1) != simdjson::SUCCESS) throw std::bad_alloc();
  const auto error = own.parse(json.data(), json.size(), !padded).get(root);
  if (error != simdjson::SUCCESS) return error;
  return nestsTooDeep(root, 1) ? simdjson::DEPTH_ERROR : error;
}

}  // namespace

void detail::parse(std::string_view json, bool padded, DateForm form,
                   void (*callback)(void*, const Value&), void* context) {
  thread_local ThreadParser shared;
  std::optional<ThreadParser> own;
  ThreadParser& slot = shared.busy || json.size() > kReusedCapacity ? own.emplace() : shared;
  slot.busy = true;
  struct Release {
    ThreadParser& slot;
    ~Release() { slot.busy = false; }
  } release{slot};

  element root;
  auto error = slot.parser.parse(json.data(), json.size(), !padded).get(root);
  std::optional<simdjson::dom::parser> roomier;
  if (error == simdjson::DEPTH_ERROR) error = parseWithLevelToSpare(json, padded, roomier, root);
  if (error != simdjson::SUCCESS)
    throw DecodingError(
        DecodingError::Kind::dataCorrupted, "",
        std::string("the data is not valid JSON: ") + simdjson::error_message(error));
  const Value value(wrap(root), nullptr, std::string_view{}, form);
  callback(context, value);
}

}  // namespace platform::json
