#pragma once

#include "platform/http/HttpRequest.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::backend {

struct QueryItem {
  std::string name;
  std::string value;
  friend bool operator==(const QueryItem&, const QueryItem&) = default;
};

// Which bearer token a request carries in "Authorization".
enum class BackendAuthorization {
  session,         // the access-token source's token, or the key when it yields none
  publishableKey,  // always the key (the auth service's own calls)
};

// One request to a backend service, before the client adds the base URL, the key and the token.
// Path segments, query names and query values are given as plain text and percent-encoded when
// the URL is built, so no value can change the path or the query; a segment that is empty, "."
// or ".." is refused there.
struct BackendRequest {
  std::string method = "GET";
  std::string service;            // "rest/v1", "storage/v1", "auth/v1", "functions/v1"
  std::vector<std::string> path;  // segments after the service, e.g. {"words"}
  std::vector<QueryItem> query;   // in order
  std::vector<http::HttpHeader> headers;
  std::optional<std::string>
      body;  // sent as application/json unless a Content-Type header says otherwise
  BackendAuthorization authorization = BackendAuthorization::session;
  // A token to carry instead of what `authorization` gives (e.g. a token just read from a
  // sign-in callback).
  std::optional<std::string> bearerToken;
};

}  // namespace platform::backend
