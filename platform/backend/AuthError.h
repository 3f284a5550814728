#pragma once

#include <stdexcept>
#include <string>

namespace platform::backend {

// A failure of the auth client that is not the server's own error answer (those arrive as
// BackendError). Its description never holds a token, a code or a session.
class AuthError : public std::runtime_error {
 public:
  enum class Kind {
    sessionMissing,     // nobody is signed in
    callbackError,      // the callback URL carries the server's error, or no session
    malformedResponse,  // the auth service's answer lacks a field or is not JSON
  };

  AuthError(Kind kind, const std::string& description)
      : std::runtime_error(description), kind_(kind) {}

  static AuthError sessionMissing() { return {Kind::sessionMissing, "nobody is signed in"}; }

  Kind kind() const noexcept { return kind_; }
  std::string description() const { return what(); }

 private:
  Kind kind_;
};

}  // namespace platform::backend
