#include "platform/backend/BackendError.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"

namespace platform::backend {
namespace {

std::string describe(int status, const std::string& message, const std::string& code) {
  const std::string httpStatus = "HTTP " + std::to_string(status);
  if (message.empty()) return code.empty() ? httpStatus : code + " (" + httpStatus + ")";
  return message + " (" + (code.empty() ? "" : code + ", ") + httpStatus + ")";
}

// The text of `key` when it holds a string or a number; nothing for anything else.
std::optional<std::string> textOf(const json::Object& object, std::string_view key) {
  const auto value = object.find(key);
  if (!value) return std::nullopt;
  switch (value->type()) {
    case json::Type::string: return std::string(value->string());
    case json::Type::integer: return std::to_string(value->int64());
    default: return std::nullopt;
  }
}

bool isControl(char32_t scalar) { return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F); }

// The text as it may stand in a description: a NUL would end it there (what() is a C string)
// and other control characters garble or forge the lines it is printed on, so each run of them
// becomes one space; ill-formed UTF-8 becomes U+FFFD. Trimmed of spaces.
std::string printable(std::string_view text) {
  std::string out;
  bool afterControl = false;
  for (const char32_t scalar : text::scalars(text)) {
    if (isControl(scalar)) {
      if (!afterControl) out += ' ';
      afterControl = true;
      continue;
    }
    afterControl = false;
    text::appendScalar(out, scalar);
  }
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

}  // namespace

BackendError::BackendError(int status, std::string message, std::string code,
                           std::optional<std::string> details, std::optional<std::string> hint)
    : std::runtime_error(describe(status, printable(message), printable(code))),
      status_(status),
      message_(printable(message)),
      code_(printable(code)),
      details_(std::move(details)),
      hint_(std::move(hint)) {}

BackendError BackendError::fromResponse(const http::HttpResponse& response) {
  // Made well-formed first: a stray byte in the message must not lose the whole answer.
  const std::string body = text::validated(response.body);
  std::optional<BackendError> parsed;
  try {
    json::read(body, json::DateForm::iso8601, [&](const json::Value& root) {
      if (root.type() != json::Type::object) return;
      const auto object = root.object();
      std::optional<std::string> message;
      for (const auto key : {"message", "msg", "error_description", "error"}) {
        if ((message = textOf(object, key))) break;
      }
      // The auth service's older answers carry a number in "code" and the name in "error_code".
      auto code = textOf(object, "error_code");
      if (!code) code = textOf(object, "code");
      parsed.emplace(response.status, message.value_or(""), code.value_or(""),
                     textOf(object, "details"), textOf(object, "hint"));
    });
  } catch (const json::DecodingError&) {
    // Not JSON: a bare message, or a page that says nothing we can pass on.
  }
  if (parsed) return *parsed;
  constexpr std::size_t longestBareMessage = 300;
  std::string bare = printable(body);
  if (bare.starts_with('<') || bare.size() > longestBareMessage) bare.clear();
  return BackendError(response.status, std::move(bare));
}

}  // namespace platform::backend
