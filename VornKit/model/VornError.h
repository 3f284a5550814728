#pragma once

#include <exception>
#include <string>

namespace vorn {

// The kit's single error type. The first four cases carry the error they were raised for,
// unchanged; its description is appended to theirs, so a VornError inside another chains its
// prefix ("数据库出错:请先登录"). what() is the user-facing description.
class VornError : public std::exception {
 public:
  enum class Case {
    aiProviderFailed,
    ttsFailed,
    databaseError,
    decodingError,
    invalidState,
    notAuthenticated
  };

  static VornError aiProviderFailed(std::exception_ptr underlying);
  static VornError ttsFailed(std::exception_ptr underlying);
  static VornError databaseError(std::exception_ptr underlying);
  // Belongs to the type, though no operation of the kit raises it.
  static VornError decodingError(std::exception_ptr underlying);
  static VornError invalidState(std::string message);
  static VornError notAuthenticated();

  Case kind() const noexcept { return kind_; }
  // The wrapped error of the first four cases; null for the other two.
  const std::exception_ptr& underlying() const noexcept { return underlying_; }
  // The payload of invalidState; empty for the other cases.
  const std::string& message() const noexcept { return message_; }

  // Always present; computed once when the error is made.
  const std::string& errorDescription() const noexcept { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  VornError(Case kind, std::exception_ptr underlying, std::string message);

  Case kind_;
  std::exception_ptr underlying_;
  std::string message_;
  std::string description_;
};

// The user-facing description of any caught error: what() of a std::exception (a VornError's
// own description included), a fixed text for anything else, the empty text for no error.
std::string describeError(const std::exception_ptr& error);

}  // namespace vorn
