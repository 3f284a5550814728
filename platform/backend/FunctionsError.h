#pragma once

#include <stdexcept>
#include <string>

namespace platform::backend {

// An edge function's invocation that got an answer but no result: the relay in front of the
// functions failed (its "x-relay-error: true" header), or the function answered a status
// outside 200-299. A transport failure is the HTTP client's error instead. The description
// names the kind and the status only: the body is the function's own and may hold anything.
class FunctionsError : public std::runtime_error {
 public:
  enum class Kind { relayError, httpError };

  FunctionsError(Kind kind, int status, std::string body);

  Kind kind() const noexcept { return kind_; }
  int status() const noexcept { return status_; }
  // The answer's body as it came (often JSON of the function's own making).
  const std::string& body() const noexcept { return body_; }
  std::string description() const { return what(); }

 private:
  Kind kind_;
  int status_;
  std::string body_;
};

}  // namespace platform::backend
