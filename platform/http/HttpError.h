#pragma once

#include <stdexcept>
#include <string>

namespace platform::http {

// A request that got no usable response. The description names the method and the URL
// without its query, user info or fragment, and never a header value.
class HttpError : public std::runtime_error {
 public:
  enum class Kind {
    invalidRequest,    // a bad method, header or body; nothing was sent
    unsupportedURL,    // not an absolute http or https URL (also as a redirect target)
    connectionFailed,  // name resolution or connect failed
    timedOut,          // the connect or total time-out passed
    tls,               // the TLS handshake or the peer's certificate failed
    tooManyRedirects,
    redirectRefused,   // a redirect would carry the body to another origin; nothing went there
    responseTooLarge,  // the body passed the client's size cap, or a header line libcurl's
    transferFailed,    // the connection broke or the answer was malformed or cut short
    shutDown,          // the client was destroyed while the request was under way
  };

  HttpError(Kind kind, const std::string& description)
      : std::runtime_error(description), kind_(kind) {}

  Kind kind() const noexcept { return kind_; }
  std::string description() const { return what(); }

 private:
  Kind kind_;
};

}  // namespace platform::http
