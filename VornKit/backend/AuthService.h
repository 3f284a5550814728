#pragma once

#include "platform/backend/AuthTypes.h"
#include "platform/backend/BackendClient.h"
#include "platform/concurrency/AsyncStream.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Uuid.h"

#include <memory>
#include <optional>
#include <string>

namespace vorn {

// Who is signed in, the e-mail sign-in (one-time code or magic link), the sign-in callback,
// sign-out and the auth events, over the backend client's auth client. A small value holding only
// the shared backend client; it keeps no state and reads the auth client afresh on every call.
// Errors of the auth client pass through unchanged; a backend client without an auth client
// fails like a signed-out one. Any thread, any number of calls at once.
struct AuthService {
  std::shared_ptr<platform::backend::BackendClient> supabase;

  explicit AuthService(std::shared_ptr<platform::backend::BackendClient> supabase)
      : supabase(std::move(supabase)) {}

  // The signed-in user's id: of the valid session, else of the stored one (so a user whose
  // session expired while offline still counts as signed in); nothing when none is stored.
  // Never throws: a caller cancelled while the session is refreshed gets the stored one's id.
  platform::Task<std::optional<platform::Uuid>> currentUserId() const;

  // E-mails a one-time code or magic link to `email` as given, creating the user when unknown.
  platform::Task<void> signInWithMagicLink(std::string email,
                                           std::optional<std::string> redirectTo) const;

  // Signs in from a callback URL; gives the user's id.
  platform::Task<platform::Uuid> handleCallback(std::string url) const;

  // Verifies a typed code, first as a magic-link code and then as a sign-up code; gives the
  // user's id. Throws the second attempt's error, or VornError::invalidState when the answer
  // set up no session of that user. An attempt that has gone out takes its answer whatever
  // happens to the caller: a caller cancelled meanwhile is signed in all the same when the answer
  // brings a session, and gets CancellationError (no further attempt is sent for it).
  platform::Task<platform::Uuid> verifyEmailOTP(std::string email, std::string token) const;

  // Forgets the stored session at once (this device is signed out before anything is awaited),
  // then ends every session of the user, on all devices.
  platform::Task<void> signOut() const;

  // The valid session (refreshed when needed), or nothing on any failure. Never throws: a caller
  // cancelled while the session is refreshed gets the stored one, as it stands.
  platform::Task<std::optional<platform::backend::AuthSession>> currentSession() const;

  // The signed-in user's e-mail, found as currentUserId finds the id; nothing when the user has
  // none. Never throws.
  platform::Task<std::optional<std::string>> currentEmail() const;

  // A new stream relaying the auth client's events in order, each kept until taken. Its relay
  // runs in the background until the auth client's stream ends or the consumer stops (releases
  // the stream or is cancelled waiting on it). Never throws.
  platform::AsyncStream<platform::backend::AuthStateChange> authStateChanges() const;

 private:
  std::shared_ptr<platform::backend::AuthClient> authClient() const;
  platform::Task<std::optional<platform::backend::AuthSession>> sessionOrStored() const;
  platform::Task<platform::Uuid> verifyOTPAttempt(std::string email, std::string token,
                                                  platform::backend::EmailOTPType type) const;
};

}  // namespace vorn
