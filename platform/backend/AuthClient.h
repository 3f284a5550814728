#pragma once

// The auth client of the backend client ("/auth/v1"): e-mail one-time codes and magic links,
// verification by code kind, sign-in from a callback URL of the implicit flow, the current
// session refreshed when it is about to expire, the stored session without network access, a
// stream of auth events, and sign-out by scope.
//
// `install` makes it the backend client's auth client and its access-token source: while a
// session is stored, every table, storage and function request carries the user's access token
// (refreshed first when needed); a refresh that fails fails the request, it never falls back to
// the key. With no session stored, requests carry the key.
//
// State (the session, the refresh in flight) is kept on the client's own strand; every member
// may be called from any thread. Tokens, codes and sessions are never printed and never appear
// in an error's text.
//
// Several holders may share one session file (another client, in this process or another, made
// for the same backend). SessionHolder keeps the rules by which they share it: which stored
// session is current, when the file is written or removed, how long a write waits for the lock.

#include "platform/backend/AuthTypes.h"
#include "platform/backend/BackendRequest.h"
#include "platform/backend/SessionHolder.h"
#include "platform/concurrency/Actor.h"
#include "platform/concurrency/AsyncStream.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Clock.h"
#include "platform/keychain/SessionFile.h"

#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::http {
struct HttpResponse;
}

namespace platform::backend {

class BackendClient;

// The flows of sign-in by URL; this client speaks the implicit one (tokens in the callback
// URL), not the code exchange.
enum class AuthFlowType { implicit };

struct AuthClientOptions {
  // Where the session is kept; by default a file in SessionFile::defaultFolder() named after
  // the backend's whole origin, "<scheme>_<host>_<port>.json" (e.g. "https_abc.example_443"), so
  // a client never loads, sends or removes the session of another backend. A file of the older
  // name "sb-<first label of the host>-auth-token.json", which backends sharing that label
  // shared, is removed unread when the client is installed, without waiting for the folder's
  // lock: the user signs in once more.
  std::shared_ptr<keychain::SessionFile> storage;
  AuthFlowType flowType = AuthFlowType::implicit;
  // Refresh the access token on use when it is about to expire.
  bool autoRefreshToken = true;
  // Whether the first event of a stream carries the stored session as stored, or only a session
  // that is still valid.
  bool emitLocalSessionAsInitialSession = false;
  // Now, for the expiry of tokens and the moment of a sign-in or sign-out; the system clock by
  // default.
  std::shared_ptr<const Clock> clock;
};

class AuthClient : public std::enable_shared_from_this<AuthClient> {
 public:
  // A token this close to its expiry (seconds) is refreshed before use.
  static constexpr double expiryMargin = 30;

  // Creates the client for `backend` and installs it as the backend's auth client and access-
  // token source. The backend client holds it; it holds the backend client weakly.
  static std::shared_ptr<AuthClient> install(const std::shared_ptr<BackendClient>& backend,
                                             AuthClientOptions options = {});
  // Ends every event stream.
  ~AuthClient();
  AuthClient(const AuthClient&) = delete;
  AuthClient& operator=(const AuthClient&) = delete;

  // A refresh whose token was spent by another holder waits this long for that holder to store
  // its result before the session counts as ended here.
  static constexpr std::chrono::seconds rotationGrace = SessionHolder::rotationGrace;
  // How long sign-out waits for a valid access token (a refresh under way) before it ends the
  // sessions on the server with the token it has.
  static constexpr std::chrono::seconds signOutTokenWait{3};

  // A valid session: the stored one, refreshed through the backend when it is about to expire;
  // one refresh runs at a time and every caller waiting meanwhile gets its result. Throws
  // AuthError::sessionMissing when nobody is signed in, and the refresh's error (BackendError,
  // HttpError) when it fails. A newer session of the same user that another holder stored is
  // taken instead of a refresh, or instead of signing out when the server says the token is
  // spent or unknown (see SessionHolder); otherwise the user is signed out here.
  // A caller cancelled while it waits gets CancellationError; the refresh goes on for the rest.
  // A caller waits for a refresh at most past every bound the refresh has (its request's time-
  // out, the grace, the wait for the session file's lock) with a margin; past that it gets
  // HttpError::timedOut, and later callers still wait for that refresh: a token is never sent
  // again while its refresh is under way.
  Task<AuthSession> session();

  // The stored session as stored, without network access or refresh; nothing when none is.
  std::optional<AuthSession> currentSession() const;

  // Asks the backend to e-mail a one-time code or magic link; `redirectTo` is where the link
  // leads. Throws the server's BackendError (e.g. a rate limit) or HttpError.
  Task<void> signInWithOTP(std::string email, std::optional<std::string> redirectTo = std::nullopt,
                           bool shouldCreateUser = true,
                           std::optional<std::string> captchaToken = std::nullopt);

  // Verifies an e-mailed code of kind `type`. With a session in the answer the user is signed
  // in (stored, signedIn sent). A wrong or expired code, or one of another kind, throws the
  // server's BackendError ("otp_expired"). A caller cancelled before the request goes out gets
  // CancellationError and nothing is sent. Once it is out, its answer is taken whatever happens to
  // the caller (the server has spent the code): a session in it is stored and signedIn sent, and
  // a caller cancelled meanwhile then gets CancellationError: the sign-in stands. A session that
  // cannot be written is printed, not thrown: it is in effect for this run, and the next start
  // finds none (never the one before).
  Task<AuthResponse> verifyOTP(std::string email, std::string token, EmailOTPType type,
                               std::optional<std::string> redirectTo = std::nullopt,
                               std::optional<std::string> captchaToken = std::nullopt);

  // Signs in from a callback URL whose fragment (or query) carries the tokens: the user is read
  // from the backend with the new access token, then the session is stored and signedIn sent.
  // The session expires at the URL's expires_at, but never later than now plus its expires_in.
  // Throws AuthError::callbackError for a URL with an error (its description) or without the
  // tokens, and the backend's errors. A caller cancelled before the session is stored gets
  // CancellationError and is not signed in here; one cancelled later gets CancellationError once
  // the session is stored: the sign-in stands.
  Task<AuthSession> sessionFromURL(std::string url);

  // Ends sessions on the server by `scope`. For global and local the session is forgotten (and
  // signedOut sent) before anything is awaited, then the stored one is removed, so the device is
  // signed out at once even when the server cannot be reached, a refresh hangs or another holder
  // keeps the session folder locked; a refresh under way then keeps nothing. The server is then
  // called with a valid access token: the one held, or the result of a refresh when it is about to
  // expire, awaited at most `signOutTokenWait` (after that the token held is sent). Nothing is sent
  // when nobody is signed in. The server's "already gone" answers (401, 403, 404) are no failure;
  // others are thrown. For global and local neither the removal nor the server's call is
  // cancelled with the caller: a caller cancelled meanwhile gets CancellationError once the
  // server has answered (or the call's failure).
  Task<void> signOut(SignOutScope scope = SignOutScope::global);

  // A new stream of auth events: first initialSession with the session that is valid now (or
  // nothing), then one change per event, in order. It ends when the client is destroyed or the
  // consumer stops.
  AsyncStream<AuthStateChange> authStateChanges();

  // The bearer token for a request: the valid session's access token, or nothing when no session
  // is stored. What `session()` throws passes through.
  Task<std::optional<std::string>> accessToken();

 private:
  // One refresh of one session, shared by every caller that waits for it; on actor_ only.
  struct RefreshFlight {
    explicit RefreshFlight(AuthSession refreshing) : refreshing(std::move(refreshing)) {}
    const AuthSession refreshing;
    std::vector<std::shared_ptr<boost::asio::steady_timer>> waiters;  // woken when it finishes
    std::optional<AuthSession> session;
    std::exception_ptr failure;
    bool finished = false;
  };

  AuthClient(std::weak_ptr<BackendClient> backend, AuthClientOptions options);

  std::shared_ptr<BackendClient> backend() const;
  Date now() const;
  BackendRequest request(std::string method, std::string path) const;
  Task<http::HttpResponse> send(BackendRequest request) const;

  Task<AuthSession> sessionBody();
  Task<AuthSession> refreshBody(AuthSession refreshing);
  // The refresh of `refreshing` under way, or a new one, run as a task of its own so that the
  // caller who happened to start it cannot take it down with its cancellation: the token it
  // sends is spent on the server either way.
  std::shared_ptr<RefreshFlight> flightFor(const AuthSession& refreshing);
  static Task<void> runRefresh(std::shared_ptr<AuthClient> self,
                               std::shared_ptr<RefreshFlight> flight);
  // The refresh itself: sets `flight`'s session or failure; runRefresh wakes the waiters.
  static Task<void> refreshOutcome(std::shared_ptr<AuthClient> self,
                                   std::shared_ptr<RefreshFlight> flight);
  // How long a caller waits for a refresh: past every bound the refresh has of its own.
  std::chrono::steady_clock::duration refreshWait() const;
  // Waits until `flight` has finished (true) or `bound` has passed (false); throws
  // CancellationError when the caller is cancelled meanwhile.
  Task<bool> awaitFlight(std::shared_ptr<RefreshFlight> flight,
                         std::optional<std::chrono::steady_clock::duration> bound);
  Task<AuthSession> requestRefresh(std::string refreshToken);
  Task<AuthResponse> verifyBody(BackendRequest request);
  Task<AuthSession> sessionFromURLBody(std::string url);
  Task<void> signOutBody(SignOutScope scope);
  // The stored session removed and `signedIn`'s sessions ended on the server by `scope`.
  Task<void> endSessions(SignOutScope scope, AuthSession signedIn);
  // The access token to end `signedIn`'s sessions with: its own while valid, else a refresh's.
  Task<std::string> signOutToken(AuthSession signedIn);
  Task<void> sendLogout(SignOutScope scope, std::string accessToken);

  // Keeps `session` in memory and sends `event` to every stream; the file is left alone.
  void keep(std::optional<AuthSession> session, std::optional<AuthChangeEvent> event);
  // The file holds `session` (or none), whatever it held, then keep().
  Task<void> store(std::optional<AuthSession> session, std::optional<AuthChangeEvent> event);
  void emit(AuthChangeEvent event, const std::optional<AuthSession>& session);

  const std::weak_ptr<BackendClient> backend_;
  const AuthClientOptions options_;
  const std::shared_ptr<SessionHolder> holder_;
  Actor actor_;
  std::shared_ptr<RefreshFlight> flight_;  // on actor_ only
  mutable std::mutex mutex_;
  std::optional<AuthSession> session_;                                 // guarded by mutex_
  std::vector<AsyncStream<AuthStateChange>::Continuation> listeners_;  // guarded by mutex_
};

}  // namespace platform::backend
