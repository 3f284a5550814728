#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::http {

// One header line. Names compare case-insensitively wherever they are looked up.
using HttpHeader = std::pair<std::string, std::string>;

// A request as a plain value. `url` is absolute, http or https only; `body` is sent as it is
// (a GET or HEAD with a body is refused). Header names and values must not hold CR, LF or NUL.
struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<HttpHeader> headers;
  std::optional<std::string> body;
  // Overrides the client's total time-out for this one request.
  std::optional<std::chrono::milliseconds> timeout;
};

}  // namespace platform::http
