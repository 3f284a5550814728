#pragma once

// The small values that cross the auth client's interface.

#include "platform/backend/AuthSession.h"

#include <optional>
#include <string_view>

namespace platform::backend {

// What happened to the sign-in state; the server's names in rawValue.
enum class AuthChangeEvent {
  initialSession,
  passwordRecovery,
  signedIn,
  signedOut,
  tokenRefreshed,
  userUpdated
};
std::string_view rawValue(AuthChangeEvent event);

// The kind of a code sent by e-mail, as the verification names it.
enum class EmailOTPType { signup, invite, magiclink, recovery, emailChange, email };
std::string_view rawValue(EmailOTPType type);

// Which sessions a sign-out ends: every session of the user, this one, or all others.
enum class SignOutScope { global, local, others };
std::string_view rawValue(SignOutScope scope);

// The answer of a code verification: the new session, or only the user when the server set up
// no session.
struct AuthResponse {
  std::optional<AuthSession> session;
  AuthUser user;
};

// One auth event with the session it left (nothing once signed out).
struct AuthStateChange {
  AuthChangeEvent event;
  std::optional<AuthSession> session;
};

}  // namespace platform::backend
