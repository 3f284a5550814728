#pragma once

// The edge-function client of a backend client: invokes "/functions/v1/<name>" and decodes the
// JSON answer. A small value holding the backend client; the returned tasks do not refer to it.
// Any thread, any number of calls at once.
//
//     FunctionInvokeOptions options;
//     options.body = json::encode(request, json::DateForm::iso8601);
//     auto pending = client->functions().invoke<AIResult>("explain-word", std::move(options));
//     auto result = co_await std::move(pending);

#include "platform/backend/BackendClient.h"
#include "platform/backend/BackendRequest.h"
#include "platform/backend/JsonAnswer.h"
#include "platform/concurrency/Task.h"
#include "platform/http/HttpResponse.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::backend {

struct FunctionInvokeOptions {
  std::optional<std::string> method;  // POST when absent
  std::vector<QueryItem> query;
  std::vector<http::HttpHeader> headers;
  // The body as the caller's encoder wrote it; sent as application/json unless `headers` name
  // another Content-Type.
  std::optional<std::string> body;
};

class EdgeFunctions {
 public:
  explicit EdgeFunctions(std::shared_ptr<BackendClient> client) : client_(std::move(client)) {}

  // Invokes function `name` and decodes the answer's body as JSON into T, whatever its
  // Content-Type. Throws FunctionsError for a relay error or a status outside 200-299, the HTTP
  // client's errors (and the access-token source's) when there is no answer, and
  // json::DecodingError for a body that is not T.
  template <class T>
  Task<T> invoke(std::string name, FunctionInvokeOptions options = {}) const {
    return decodeJSONAnswer<T>(invokeForResponse(std::move(name), std::move(options)));
  }

  // As invoke, giving the 2xx response itself.
  Task<http::HttpResponse> invokeForResponse(std::string name,
                                             FunctionInvokeOptions options = {}) const;

 private:
  std::shared_ptr<BackendClient> client_;
};

}  // namespace platform::backend
