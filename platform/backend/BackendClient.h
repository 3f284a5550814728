#pragma once

// The one backend client that every service of the kit holds: the project's base URL, its
// publishable key and the HTTP client, plus the table query client and the access-token hook.
// Created by `create`; shared by pointer; every member may be called from any thread.

#include "platform/backend/BackendRequest.h"
#include "platform/concurrency/Task.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpResponse.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform::backend {

class TableQuery;
class AuthClient;
class ObjectStorage;
class EdgeFunctions;

class BackendClient : public std::enable_shared_from_this<BackendClient> {
 public:
  // Yields the bearer token of the signed-in user for a request, or nothing when no one is
  // signed in; may refresh first. What it throws fails the request (it never falls back to the
  // key on a failure).
  using AccessTokenSource = std::function<Task<std::optional<std::string>>()>;

  // `baseURL` is the project's http(s) URL, with or without a path prefix and trailing slash.
  // Throws std::invalid_argument for another scheme, a missing host, a query or a fragment.
  static std::shared_ptr<BackendClient> create(const std::string& baseURL,
                                               std::string publishableKey,
                                               std::shared_ptr<http::HttpClient> http);

  // The base URL without a trailing slash.
  const std::string& baseURL() const noexcept { return baseURL_; }
  const std::string& publishableKey() const noexcept { return publishableKey_; }
  const std::shared_ptr<http::HttpClient>& http() const noexcept { return http_; }

  // Installs the token source (nullptr removes it). Requests already under way keep the one
  // they started with.
  void setAccessTokenSource(AccessTokenSource source);

  // The auth client on "/auth/v1" (see AuthClient::install); nullptr until one is installed.
  std::shared_ptr<AuthClient> auth() const;
  void setAuth(std::shared_ptr<AuthClient> auth);

  // The table query client on "/rest/v1/<table>".
  TableQuery from(std::string table);
  // The object-storage client on "/storage/v1".
  ObjectStorage storage();
  // The edge-function client on "/functions/v1".
  EdgeFunctions functions();

  // The absolute URL of `request`: base URL, "/", service, each path segment and query item
  // percent-encoded. Throws std::invalid_argument for a path segment that is empty, "." or "..".
  std::string urlOf(const BackendRequest& request) const;

  // Sends `request` with "Apikey: <key>", "Authorization: Bearer <token>" and, for a body
  // without one, "Content-Type: application/json". Gives the response of any status; throws
  // urlOf's error (before anything is sent), the HTTP client's errors and the token source's.
  Task<http::HttpResponse> perform(BackendRequest request);

  // As perform, and throws BackendError for a status outside 200-299.
  Task<http::HttpResponse> performChecked(BackendRequest request);

 private:
  BackendClient(std::string baseURL, std::string publishableKey,
                std::shared_ptr<http::HttpClient> http);
  AccessTokenSource accessTokenSource() const;

  const std::string baseURL_;
  const std::string publishableKey_;
  const std::shared_ptr<http::HttpClient> http_;
  mutable std::mutex mutex_;
  AccessTokenSource accessTokenSource_;  // guarded by mutex_
  std::shared_ptr<AuthClient> auth_;     // guarded by mutex_
};

}  // namespace platform::backend
