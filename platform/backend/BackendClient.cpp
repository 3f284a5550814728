#include "platform/backend/BackendClient.h"

#include "platform/backend/AuthClient.h"
#include "platform/backend/BackendError.h"
#include "platform/backend/TableQuery.h"
#include "platform/http/UrlEncoding.h"

#include <stdexcept>

namespace platform::backend {
namespace {

bool hasHeader(const std::vector<http::HttpHeader>& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (http::headerNameEquals(header.first, name)) return true;
  }
  return false;
}

std::string checkedBaseURL(const std::string& url) {
  const auto scheme = url.find("://");
  const std::string lowerScheme = scheme == std::string::npos ? "" : url.substr(0, scheme);
  if (lowerScheme != "http" && lowerScheme != "https") {
    throw std::invalid_argument("the backend URL must be an http or https URL");
  }
  if (url.find_first_of("?#") != std::string::npos) {
    throw std::invalid_argument("the backend URL must not hold a query or fragment");
  }
  if (http::redactedURL(url) == "<invalid URL>" || url.size() == scheme + 3 ||
      url[scheme + 3] == '/') {
    throw std::invalid_argument("the backend URL has no host");
  }
  std::string base = url;
  while (base.ends_with('/')) base.pop_back();
  return base;
}

}  // namespace

BackendClient::BackendClient(std::string baseURL, std::string publishableKey,
                             std::shared_ptr<http::HttpClient> http)
    : baseURL_(std::move(baseURL)),
      publishableKey_(std::move(publishableKey)),
      http_(std::move(http)) {}

std::shared_ptr<BackendClient> BackendClient::create(const std::string& baseURL,
                                                     std::string publishableKey,
                                                     std::shared_ptr<http::HttpClient> http) {
  if (!http) throw std::invalid_argument("the backend client needs an HTTP client");
  return std::shared_ptr<BackendClient>(
      new BackendClient(checkedBaseURL(baseURL), std::move(publishableKey), std::move(http)));
}

void BackendClient::setAccessTokenSource(AccessTokenSource source) {
  std::lock_guard lock(mutex_);
  accessTokenSource_ = std::move(source);
}

BackendClient::AccessTokenSource BackendClient::accessTokenSource() const {
  std::lock_guard lock(mutex_);
  return accessTokenSource_;
}

std::shared_ptr<AuthClient> BackendClient::auth() const {
  std::lock_guard lock(mutex_);
  return auth_;
}

void BackendClient::setAuth(std::shared_ptr<AuthClient> auth) {
  std::lock_guard lock(mutex_);
  auth_ = std::move(auth);
}

TableQuery BackendClient::from(std::string table) {
  return TableQuery(shared_from_this(), std::move(table));
}

std::string BackendClient::urlOf(const BackendRequest& request) const {
  std::string url = baseURL_ + "/" + request.service;
  for (const auto& segment : request.path) {
    // Percent-encoding leaves dots alone, and an empty segment collapses on the way: either
    // would make the URL name another resource ("..", "..", "rest" under "functions/v1").
    if (segment.empty() || segment == "." || segment == "..") {
      throw std::invalid_argument("a backend path segment must be neither empty nor . or ..");
    }
    url += "/" + http::percentEncoded(segment);
  }
  char separator = '?';
  for (const auto& item : request.query) {
    url += separator;
    url += http::percentEncoded(item.name) + "=" + http::percentEncoded(item.value);
    separator = '&';
  }
  return url;
}

Task<http::HttpResponse> BackendClient::perform(BackendRequest request) {
  // Kept alive by the frame: services hold the client, but a request may outlive them.
  auto self = shared_from_this();
  http::HttpRequest out;
  // Built first, so a request that is refused sends nothing, not even a token refresh.
  out.url = urlOf(request);
  std::optional<std::string> token = request.bearerToken;
  if (!token && request.authorization == BackendAuthorization::session) {
    if (auto source = accessTokenSource()) token = co_await source();
  }
  out.method = request.method;
  out.headers.emplace_back("Apikey", publishableKey_);
  out.headers.emplace_back("Authorization", "Bearer " + token.value_or(publishableKey_));
  if (request.body && !hasHeader(request.headers, "Content-Type")) {
    out.headers.emplace_back("Content-Type", "application/json");
  }
  for (auto& header : request.headers) out.headers.push_back(std::move(header));
  out.body = std::move(request.body);
  // Named first: g++ 12 destroys a by-value argument built inside a co_await expression twice.
  auto pending = self->http_->send(std::move(out));
  co_return co_await std::move(pending);
}

Task<http::HttpResponse> BackendClient::performChecked(BackendRequest request) {
  auto pending = perform(std::move(request));
  auto response = co_await std::move(pending);
  if (!response.isSuccess()) throw BackendError::fromResponse(response);
  co_return response;
}

}  // namespace platform::backend
