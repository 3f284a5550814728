#include "platform/backend/AuthTypes.h"

namespace platform::backend {

std::string_view rawValue(AuthChangeEvent event) {
  switch (event) {
    case AuthChangeEvent::initialSession: return "INITIAL_SESSION";
    case AuthChangeEvent::passwordRecovery: return "PASSWORD_RECOVERY";
    case AuthChangeEvent::signedIn: return "SIGNED_IN";
    case AuthChangeEvent::signedOut: return "SIGNED_OUT";
    case AuthChangeEvent::tokenRefreshed: return "TOKEN_REFRESHED";
    case AuthChangeEvent::userUpdated: return "USER_UPDATED";
  }
  return "";
}

std::string_view rawValue(EmailOTPType type) {
  switch (type) {
    case EmailOTPType::signup: return "signup";
    case EmailOTPType::invite: return "invite";
    case EmailOTPType::magiclink: return "magiclink";
    case EmailOTPType::recovery: return "recovery";
    case EmailOTPType::emailChange: return "email_change";
    case EmailOTPType::email: return "email";
  }
  return "";
}

std::string_view rawValue(SignOutScope scope) {
  switch (scope) {
    case SignOutScope::global: return "global";
    case SignOutScope::local: return "local";
    case SignOutScope::others: return "others";
  }
  return "";
}

}  // namespace platform::backend
