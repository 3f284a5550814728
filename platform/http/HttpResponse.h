#pragma once

#include "platform/http/HttpRequest.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::http {

// A response as a plain value: the final status after redirects, its headers (names in lower
// case, in the order received) and the whole body.
struct HttpResponse {
  int status = 0;
  std::vector<HttpHeader> headers;
  std::string body;

  // The first value of header `name` (any letter case), or nothing.
  std::optional<std::string> header(std::string_view name) const;
  bool isSuccess() const { return status >= 200 && status < 300; }
};

// ASCII case-insensitive comparison of header names.
bool headerNameEquals(std::string_view a, std::string_view b);
// `text` with its ASCII capitals in lower case, other bytes as they are: the one case rule of
// header names, URL schemes and host names. Pure; any thread.
std::string asciiLowercased(std::string_view text);

}  // namespace platform::http
