#pragma once

// The loopback backend's auth service, "/auth/v1", with users and sessions in memory:
// - POST /otp {"email","create_user"}: "e-mails" an 8-digit code (read it with `codeSentTo`, or
//   have it handed to `onCodeSent`) of kind "signup" for a new or unconfirmed user and
//   "magiclink" for a confirmed one; 422 otp_disabled for an unknown user without create_user;
// - POST /verify {"email","token","type"}: a session for the right code of the right kind within
//   its lifetime (the code is then used up), else 403 otp_expired;
// - POST /token?grant_type=refresh_token {"refresh_token"}: a new access token and a new refresh
//   token of the same sign-in; the one presented is spent. Spent tokens follow the real service's
//   rotation rules: the active token's immediate parent gets the active token back (a client that
//   could not store its result), any spent token within the reuse interval of its spending (10 s
//   unless set) is exchanged again, and any other spent token is taken as stolen: the sign-in
//   ends and every token of it is refused from then on (400 refresh_token_already_used). With
//   single-use tokens set, every spent token is refused so and nothing else ends. An unknown
//   token, or one of a sign-in ended by sign-out, is 400 refresh_token_not_found;
// - GET /user: the user of a valid bearer token, else 401 bad_jwt;
// - POST /logout?scope=global|local|others: ends sessions, 204.
// Users and codes are kept by the address in lower case, so the letter case of an address never
// matters, as on the real server. Access tokens expire on the service's clock. Once mounted, every
// other service of the backend refuses a bearer token that is neither the key nor a live access
// token with PostgREST's 401 "JWT expired" answer (PGRST303), as the real gateway does.

#include "testing/LoopbackBackend.h"

#include "platform/foundation/Date.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::testing {

class LoopbackAuth {
 public:
  explicit LoopbackAuth(LoopbackBackend& backend);

  // The time tokens and codes expire by (the wall clock unless set).
  void setNow(std::function<Date()> now);
  // Lifetimes in seconds: of access tokens (3600 unless set) and of codes (3600).
  void setTokenLifetime(double seconds);
  void setCodeLifetime(double seconds);
  // The answer of /verify carries only the user, without a session (as a pending e-mail change
  // does on the real server).
  void setVerifyAnswersUserOnly(bool userOnly);
  // Refresh tokens are exchanged once, strictly (see above); off by default.
  void setSingleUseRefreshTokens(bool singleUse);
  // How long after its spending a refresh token may be exchanged again (10 s unless set).
  void setRefreshTokenReuseInterval(double seconds);
  // The next `count` refreshes are handled at once (their tokens rotate) and answered `delay`
  // later, as on a slow network.
  void delayRefreshAnswers(std::chrono::milliseconds delay, int count = 1);

  // Called with the address (in lower case) and the code each time a code is "e-mailed", on the
  // server's thread, while no other request of the service is handled.
  void onCodeSent(std::function<void(const std::string& email, const std::string& code)> sink);

  // The last code e-mailed to `email` that is still unused, and its kind.
  std::optional<std::string> codeSentTo(const std::string& email) const;
  std::optional<std::string> codeKindSentTo(const std::string& email) const;
  // The user id of `email` (its text in lower case), when the service knows the address.
  std::optional<std::string> userId(const std::string& email) const;

  // A confirmed user's new session, as a verification would issue it; for callback URLs.
  struct IssuedSession {
    std::string accessToken;
    std::string refreshToken;
    std::int64_t expiresIn = 0;
    std::int64_t expiresAt = 0;  // seconds since 1970
    std::string userId;
  };
  IssuedSession issueSession(const std::string& email);

  // Sessions not ended yet (by sign-out or a used-up refresh chain).
  std::size_t liveSessionCount() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform::testing
