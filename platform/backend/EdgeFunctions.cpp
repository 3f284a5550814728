#include "platform/backend/EdgeFunctions.h"

#include "platform/backend/FunctionsError.h"

namespace platform::backend {
namespace {

std::string describe(FunctionsError::Kind kind, int status) {
  const std::string httpStatus = "HTTP " + std::to_string(status);
  return kind == FunctionsError::Kind::relayError
             ? "relay error invoking the edge function (" + httpStatus + ")"
             : "the edge function answered " + httpStatus;
}

Task<http::HttpResponse> invokeWith(std::shared_ptr<BackendClient> client, BackendRequest request) {
  auto pending = client->perform(std::move(request));
  auto response = co_await std::move(pending);
  // The relay's verdict comes first: its answers may carry any status, 2xx included.
  if (response.header("x-relay-error") == "true") {
    throw FunctionsError(FunctionsError::Kind::relayError, response.status,
                         std::move(response.body));
  }
  if (!response.isSuccess())
    throw FunctionsError(FunctionsError::Kind::httpError, response.status,
                         std::move(response.body));
  co_return response;
}

}  // namespace

FunctionsError::FunctionsError(Kind kind, int status, std::string body)
    : std::runtime_error(describe(kind, status)),
      kind_(kind),
      status_(status),
      body_(std::move(body)) {}

EdgeFunctions BackendClient::functions() { return EdgeFunctions(shared_from_this()); }

Task<http::HttpResponse> EdgeFunctions::invokeForResponse(std::string name,
                                                          FunctionInvokeOptions options) const {
  BackendRequest request;
  request.method = options.method.value_or("POST");
  request.service = "functions/v1";
  request.path = {std::move(name)};
  request.query = std::move(options.query);
  request.headers = std::move(options.headers);
  request.body = std::move(options.body);
  return invokeWith(client_, std::move(request));
}

}  // namespace platform::backend
