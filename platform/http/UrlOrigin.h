#pragma once

#include <optional>
#include <string>

namespace platform::http {

// The origin of an http or https URL: its scheme and host in lower case and its port, the
// scheme's default when the URL gives none. Two URLs share an origin when all three are equal.
struct UrlOrigin {
  std::string scheme;
  std::string host;  // as the URL spells it, lower-cased; an IPv6 address keeps its brackets
  std::string port;

  bool operator==(const UrlOrigin&) const = default;
};

// The origin of `url`; nothing when it is not an absolute http or https URL with a host. Pure;
// any thread.
std::optional<UrlOrigin> httpOrigin(const std::string& url);

}  // namespace platform::http
