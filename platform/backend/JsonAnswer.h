#pragma once

#include <utility>

#include "platform/concurrency/Task.h"
#include "platform/foundation/Json.h"
#include "platform/http/HttpResponse.h"

namespace platform::backend {

// Decodes a backend answer's body as T, dates read as ISO 8601 text. An answer that is not
// JSON (an HTML error page, a body cut short) or does not fit T throws json::DecodingError,
// never a half-built value.
template <class T>
T decodeJSONAnswer(const http::HttpResponse& response) {
  return json::decode<T>(response.body, json::DateForm::iso8601);
}

// Awaits `pending` and decodes its answer as decodeJSONAnswer does.
template <class T>
Task<T> decodeJSONAnswer(Task<http::HttpResponse> pending) {
  const auto response = co_await std::move(pending);
  co_return decodeJSONAnswer<T>(response);
}

}  // namespace platform::backend
