#pragma once

#include "platform/http/HttpResponse.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace platform::backend {

// The backend's error answer: a non-2xx status with the JSON the service sent
// ({"message","code","details","hint"}, the auth service's "msg"/"error_description"/"error",
// or a bare text). The description is "<message> (<code>, HTTP <status>)", or "HTTP <status>"
// when the answer said nothing usable (an HTML page, an empty body); it never holds a header.
// The message and the code are kept with each run of control characters as one space and
// ill-formed UTF-8 as U+FFFD, so the description always shows them and the status.
class BackendError : public std::runtime_error {
 public:
  BackendError(int status, std::string message, std::string code = {},
               std::optional<std::string> details = {}, std::optional<std::string> hint = {});

  // Reads the error out of a failed response.
  static BackendError fromResponse(const http::HttpResponse& response);

  int status() const noexcept { return status_; }
  const std::string& message() const noexcept { return message_; }
  // The service's error code ("PGRST116", "23505", "otp_expired"); empty when none came.
  const std::string& code() const noexcept { return code_; }
  const std::optional<std::string>& details() const noexcept { return details_; }
  const std::optional<std::string>& hint() const noexcept { return hint_; }
  std::string description() const { return what(); }

 private:
  int status_;
  std::string message_;
  std::string code_;
  std::optional<std::string> details_;
  std::optional<std::string> hint_;
};

}  // namespace platform::backend
