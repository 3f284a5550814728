#include "platform/backend/AuthClient.h"

#include "platform/backend/AuthError.h"
#include "platform/backend/BackendClient.h"
#include "platform/backend/BackendError.h"
#include "platform/backend/CallbackURL.h"
#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/PendingWait.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/JsonError.h"
#include "platform/http/HttpError.h"
#include "platform/http/HttpResponse.h"
#include "platform/http/UrlEncoding.h"
#include "platform/http/UrlOrigin.h"

#include <boost/asio/use_awaitable.hpp>

namespace platform::backend {
namespace {

// The answers of a refresh that mean the session is gone for good on the server.
bool endsSession(const BackendError& error) {
  static const char* const codes[] = {"refresh_token_not_found", "refresh_token_already_used",
                                      "session_not_found", "session_expired"};
  for (const char* code : codes) {
    if (error.code() == code) return true;
  }
  return false;
}

// The session file's key: the backend's whole origin, so that backends on other ports or hosts
// never share a session. "<scheme>_<host>_<port>", the host percent-encoded (an IPv6 address's
// brackets and colons), which keeps the key a plain file name.
std::string storageKey(const std::string& baseURL) {
  const auto origin = http::httpOrigin(baseURL);
  if (!origin) return "default";  // the backend client accepts only URLs with an origin
  return origin->scheme + "_" + http::percentEncoded(origin->host) + "_" + origin->port;
}

// The key sessions were once kept under: "sb-<first label of the host>-auth-token", shared by
// every backend whose host begins with that label.
std::string unboundStorageKey(const std::string& baseURL) {
  auto host = baseURL.substr(baseURL.find("://") + 3);
  host = host.substr(0, host.find_first_of("/:"));
  if (const auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
  const auto label = host.substr(0, host.find('.'));
  return "sb-" + (label.empty() ? std::string("default") : label) + "-auth-token";
}

// A file kept under the old key cannot say which backend its tokens belong to, so it is never
// read; it is removed with its temporaries, so that no copy of tokens outlives the change, and
// the user signs in once more. No holder writes it any more, so there is no lock to wait for:
// a start never waits for another holder, however long that one keeps the folder locked.
void removeUnboundSession(const std::filesystem::path& folder, const std::string& baseURL) {
  try {
    keychain::SessionFile(folder, unboundStorageKey(baseURL)).unguardedChange(false).remove();
  } catch (const std::exception&) {
    // It stays, and is never read.
  }
}

template <class T, class F>
T decodingAnswer(F&& decode) {
  try {
    return decode();
  } catch (const json::DecodingError& error) {
    // The key path only: the message of a decoding error never quotes a value.
    throw AuthError(AuthError::Kind::malformedResponse,
                    std::string("the auth service's answer could not be read: ") + error.what());
  }
}

void writeCaptcha(json::Writer& w, const std::optional<std::string>& captchaToken) {
  if (!captchaToken) return;
  w.key("gotrue_meta_security");
  w.beginObject();
  w.field("captcha_token", *captchaToken);
  w.endObject();
}

}  // namespace

AuthClient::AuthClient(std::weak_ptr<BackendClient> backend, AuthClientOptions options)
    : backend_(std::move(backend)),
      options_(std::move(options)),
      holder_(std::make_shared<SessionHolder>(options_.storage, options_.clock, expiryMargin)),
      session_(holder_->load()) {}

std::shared_ptr<AuthClient> AuthClient::install(const std::shared_ptr<BackendClient>& backend,
                                                AuthClientOptions options) {
  if (!options.storage) {
    const auto folder = keychain::SessionFile::defaultFolder();
    removeUnboundSession(folder, backend->baseURL());
    options.storage =
        std::make_shared<keychain::SessionFile>(folder, storageKey(backend->baseURL()));
  }
  if (!options.clock) options.clock = SystemClock::sharedPointer();
  auto client = std::shared_ptr<AuthClient>(new AuthClient(backend, std::move(options)));
  std::weak_ptr<AuthClient> weak = client;
  backend->setAccessTokenSource([weak]() -> Task<std::optional<std::string>> {
    auto self = weak.lock();
    if (!self) co_return std::nullopt;
    auto pending = self->accessToken();
    co_return co_await std::move(pending);
  });
  backend->setAuth(client);
  return client;
}

AuthClient::~AuthClient() {
  for (auto& listener : listeners_) listener.finish();
}

std::shared_ptr<BackendClient> AuthClient::backend() const {
  auto backend = backend_.lock();
  if (!backend) throw AuthError::sessionMissing();
  return backend;
}

Date AuthClient::now() const { return options_.clock->now(); }

std::optional<AuthSession> AuthClient::currentSession() const {
  std::lock_guard lock(mutex_);
  return session_;
}

BackendRequest AuthClient::request(std::string method, std::string path) const {
  BackendRequest request;
  request.method = std::move(method);
  request.service = "auth/v1";
  request.path = {std::move(path)};
  request.headers.emplace_back("X-Supabase-Api-Version", "2024-01-01");
  // The auth service's own calls never ask the token source, which may be waiting for them.
  request.authorization = BackendAuthorization::publishableKey;
  return request;
}

Task<http::HttpResponse> AuthClient::send(BackendRequest request) const {
  auto backend = this->backend();
  auto pending = backend->performChecked(std::move(request));
  co_return co_await std::move(pending);
}

void AuthClient::emit(AuthChangeEvent event, const std::optional<AuthSession>& session) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [&](const auto& listener) {
    return !listener.yield({event, session});
  });
}

void AuthClient::keep(std::optional<AuthSession> session, std::optional<AuthChangeEvent> event) {
  {
    std::lock_guard lock(mutex_);
    session_ = session;
  }
  if (event) emit(*event, session);
}

Task<void> AuthClient::store(std::optional<AuthSession> session,
                             std::optional<AuthChangeEvent> event) {
  auto writing = holder_->replace(session);
  co_await std::move(writing);
  keep(std::move(session), event);
}

Task<AuthSession> AuthClient::session() {
  auto self = shared_from_this();
  return actor_.run([self]() { return self->sessionBody(); });
}

Task<AuthSession> AuthClient::sessionBody() {
  auto current = currentSession();
  if (!current) {
    // Forgotten when another holder spent its token: that holder's result, once it is stored.
    current = holder_->awaitedSuccessor();
    if (!current) throw AuthError::sessionMissing();
    keep(current, AuthChangeEvent::signedIn);
  }
  if (!options_.autoRefreshToken || !current->expiresWithin(expiryMargin, now()))
    co_return *current;
  auto pending = refreshBody(*current);
  co_return co_await std::move(pending);
}

Task<AuthSession> AuthClient::refreshBody(AuthSession refreshing) {
  co_await checkCancellation();
  auto flight = flightFor(refreshing);
  auto waiting = awaitFlight(flight, refreshWait());
  const bool finished = co_await std::move(waiting);
  if (!finished) {
    // The refresh outlived every bound of its own. It stays the refresh of its token for later
    // callers: a second one would spend the token again, which can end the sign-in.
    throw http::HttpError(http::HttpError::Kind::timedOut,
                          "the token refresh did not finish in time");
  }
  if (flight->failure) std::rethrow_exception(flight->failure);
  co_return *flight->session;
}

std::chrono::steady_clock::duration AuthClient::refreshWait() const {
  // Its request's whole-request limit, then either the wait for the lock to store the result or a
  // spent token's grace and the wait for the lock to settle the file, and a margin.
  return backend()->http()->options().totalTimeout + rotationGrace + SessionHolder::lockWait +
         std::chrono::seconds(5);
}

std::shared_ptr<AuthClient::RefreshFlight> AuthClient::flightFor(const AuthSession& refreshing) {
  if (flight_ && flight_->refreshing.refreshToken == refreshing.refreshToken) return flight_;
  flight_ = std::make_shared<RefreshFlight>(refreshing);
  spawnOn(actor_.executor(), runRefresh(shared_from_this(), flight_), "Token refresh");
  return flight_;
}

Task<bool> AuthClient::awaitFlight(std::shared_ptr<RefreshFlight> flight,
                                   std::optional<std::chrono::steady_clock::duration> bound) {
  if (!flight->finished) {
    const PendingWait noted("auth client: the token refresh under way");
    auto timer = std::make_shared<boost::asio::steady_timer>(actor_.executor());
    if (bound) {
      timer->expires_after(*bound);
    } else {
      timer->expires_at(boost::asio::steady_timer::time_point::max());
    }
    flight->waiters.push_back(timer);
    try {
      co_await timer->async_wait(boost::asio::use_awaitable);
    } catch (const boost::system::system_error&) {
      // Woken when the refresh has finished, or this caller was cancelled: told apart below.
    }
    std::erase(flight->waiters, timer);
  }
  if (flight->finished) co_return true;
  co_await checkCancellation();
  co_return false;
}

Task<void> AuthClient::runRefresh(std::shared_ptr<AuthClient> self,
                                  std::shared_ptr<RefreshFlight> flight) {
  // Every waiter is woken however the refresh ends: with its outcome, with an error out of it,
  // or with its frame destroyed unfinished. On actor_, as the waiters are.
  struct FlightEnd {
    AuthClient& client;
    RefreshFlight& flight;
    std::shared_ptr<RefreshFlight> owned;
    ~FlightEnd() {
      if (!flight.session && !flight.failure) {
        flight.failure = std::make_exception_ptr(AuthError(
            AuthError::Kind::malformedResponse, "the token refresh ended without an outcome"));
      }
      flight.finished = true;
      if (client.flight_ == owned) client.flight_.reset();
      for (const auto& waiter : flight.waiters) waiter->cancel();
    }
  };
  const FlightEnd end{*self, *flight, flight};
  try {
    auto refreshing = refreshOutcome(self, flight);
    co_await std::move(refreshing);
  } catch (...) {
    flight->session.reset();
    flight->failure = std::current_exception();
  }
}

Task<void> AuthClient::refreshOutcome(std::shared_ptr<AuthClient> self,
                                      std::shared_ptr<RefreshFlight> flight) {
  const AuthSession& refreshing = flight->refreshing;
  // A sign-in or sign-out that lands while the refresh is away replaces or removes the session;
  // the refresh's outcome then belongs to a session that is gone and must not overwrite or
  // remove what took its place, in memory or in the file.
  const auto stillCurrent = [self, token = refreshing.refreshToken] {
    const auto current = self->currentSession();
    return current && current->refreshToken == token;
  };
  auto& holder = *self->holder_;
  auto plan = holder.beforeRefresh(refreshing);
  std::optional<bool> refusedAsSpent;
  try {
    if (plan.take) {
      flight->session = std::move(plan.take);
    } else {
      auto pending = self->requestRefresh(plan.spend.refreshToken);
      flight->session = co_await std::move(pending);
      // The file first, as a sign-in does: a crash in between must not leave the spent token
      // there.
      if (stillCurrent()) {
        auto storing = holder.storeRefreshed(*flight->session, plan.spend, stillCurrent);
        co_await std::move(storing);
      }
    }
    if (stillCurrent()) self->keep(flight->session, AuthChangeEvent::tokenRefreshed);
  } catch (const BackendError& error) {
    flight->failure = std::current_exception();
    if (endsSession(error)) refusedAsSpent = error.code() == "refresh_token_already_used";
  } catch (...) {
    // Offline or a server fault: the session stays stored and the next use tries again.
    flight->failure = std::current_exception();
  }
  if (refusedAsSpent) {
    auto settling = holder.afterRefusal(plan.spend, *refusedAsSpent, stillCurrent);
    flight->session = co_await std::move(settling);
    if (flight->session) {
      flight->failure = nullptr;
      if (stillCurrent()) self->keep(flight->session, AuthChangeEvent::tokenRefreshed);
    } else if (stillCurrent()) {
      self->keep(std::nullopt, AuthChangeEvent::signedOut);
    }
  }
}

Task<AuthSession> AuthClient::requestRefresh(std::string refreshToken) {
  auto refresh = request("POST", "token");
  refresh.query.push_back({"grant_type", "refresh_token"});
  json::Writer w(json::DateForm::iso8601);
  w.beginObject();
  w.field("refresh_token", refreshToken);
  w.endObject();
  refresh.body = w.take();
  auto pending = send(std::move(refresh));
  const auto response = co_await std::move(pending);
  co_return decodingAnswer<AuthSession>([&] { return AuthSession::decode(response.body, now()); });
}

Task<std::optional<std::string>> AuthClient::accessToken() {
  if (!currentSession()) {
    if (!holder_->awaitsSuccessor()) co_return std::nullopt;
    // Signed out here for now: the key goes until another holder's result is stored.
    auto taking = session();
    std::optional<std::string> token;
    try {
      const auto taken = co_await std::move(taking);
      token = taken.accessToken;
    } catch (const AuthError& error) {
      if (error.kind() != AuthError::Kind::sessionMissing) throw;
    }
    co_return token;
  }
  auto pending = session();
  const auto valid = co_await std::move(pending);
  co_return valid.accessToken;
}

Task<void> AuthClient::signInWithOTP(std::string email, std::optional<std::string> redirectTo,
                                     bool shouldCreateUser,
                                     std::optional<std::string> captchaToken) {
  auto otp = request("POST", "otp");
  if (redirectTo) otp.query.push_back({"redirect_to", *redirectTo});
  json::Writer w(json::DateForm::iso8601);
  w.beginObject();
  w.field("email", email);
  w.field("create_user", shouldCreateUser);
  writeCaptcha(w, captchaToken);
  w.endObject();
  otp.body = w.take();
  auto pending = send(std::move(otp));
  co_await std::move(pending);
}

Task<AuthResponse> AuthClient::verifyOTP(std::string email, std::string token, EmailOTPType type,
                                         std::optional<std::string> redirectTo,
                                         std::optional<std::string> captchaToken) {
  auto verify = request("POST", "verify");
  if (redirectTo) verify.query.push_back({"redirect_to", *redirectTo});
  json::Writer w(json::DateForm::iso8601);
  w.beginObject();
  w.field("email", email);
  w.field("token", token);
  w.field("type", rawValue(type));
  writeCaptcha(w, captchaToken);
  w.endObject();
  verify.body = w.take();
  auto self = shared_from_this();
  return actor_.run(
      [self, verify = std::move(verify)]() mutable { return self->verifyBody(std::move(verify)); });
}

Task<AuthResponse> AuthClient::verifyBody(BackendRequest verify) {
  co_await checkCancellation();
  // Once the request is out the server spends the code, and its answer holds the only session
  // that code gives: the answer is awaited and stored whatever happens to the caller, who sees
  // its cancellation afterwards.
  auto pending = uncancelled(send(std::move(verify)));
  const auto response = co_await std::move(pending);
  auto answer = decodingAnswer<AuthResponse>([&] {
    bool hasSession = false;
    json::read(response.body, json::DateForm::iso8601, [&](const json::Value& root) {
      hasSession = root.object().contains("access_token");
    });
    if (hasSession) {
      auto session = AuthSession::decode(response.body, now());
      auto user = session.user;
      return AuthResponse{std::move(session), std::move(user)};
    }
    return AuthResponse{std::nullopt,
                        json::decode<AuthUser>(response.body, json::DateForm::iso8601)};
  });
  if (answer.session) {
    auto storing = store(answer.session, AuthChangeEvent::signedIn);
    co_await std::move(storing);
    co_await checkCancellation();
  }
  co_return answer;
}

Task<AuthSession> AuthClient::sessionFromURL(std::string url) {
  auto self = shared_from_this();
  return actor_.run(
      [self, url = std::move(url)]() mutable { return self->sessionFromURLBody(std::move(url)); });
}

Task<AuthSession> AuthClient::sessionFromURLBody(std::string url) {
  const CallbackURL callback(url);
  if (auto description = callback.value("error_description"))
    throw AuthError(AuthError::Kind::callbackError, *description);
  if (auto error = callback.value("error")) throw AuthError(AuthError::Kind::callbackError, *error);
  const auto accessToken = callback.value("access_token");
  const auto refreshToken = callback.value("refresh_token");
  const auto tokenType = callback.value("token_type");
  const auto expiresIn = callback.integer("expires_in");
  if (!accessToken || !refreshToken || !tokenType || !expiresIn) {
    throw AuthError(AuthError::Kind::callbackError, "the callback URL carries no sign-in session");
  }
  const Date expiresAt = callback.expiresAt(*expiresIn, now());
  auto userRequest = request("GET", "user");
  userRequest.bearerToken = *accessToken;
  auto pending = send(std::move(userRequest));
  const auto response = co_await std::move(pending);
  auto user = decodingAnswer<AuthUser>(
      [&] { return json::decode<AuthUser>(response.body, json::DateForm::iso8601); });
  AuthSession session{*accessToken, *tokenType,    *expiresIn,
                      expiresAt,    *refreshToken, std::move(user)};
  auto storing = store(session, AuthChangeEvent::signedIn);
  co_await std::move(storing);
  if (callback.value("type") == "recovery") emit(AuthChangeEvent::passwordRecovery, session);
  co_await checkCancellation();
  co_return session;
}

Task<void> AuthClient::signOut(SignOutScope scope) {
  auto self = shared_from_this();
  return actor_.run([self, scope]() { return self->signOutBody(scope); });
}

Task<void> AuthClient::signOutBody(SignOutScope scope) {
  const auto signedIn = currentSession();
  if (!signedIn) co_return;
  if (scope != SignOutScope::others) {
    // Forgotten before anything is awaited, the lock on the session folder included. The file and
    // the server then hear of it whatever happens to the caller, who sees its cancellation after.
    keep(std::nullopt, AuthChangeEvent::signedOut);
    auto ending = uncancelled(endSessions(scope, *signedIn));
    co_await std::move(ending);
    co_await checkCancellation();
    co_return;
  }
  // A valid token, so that the server ends the sessions; an expired one it would refuse.
  std::string accessToken;
  try {
    auto pending = sessionBody();
    accessToken = (co_await std::move(pending)).accessToken;
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
    const auto current = currentSession();
    if (!current) co_return;
    accessToken = current->accessToken;
  }
  auto ending = sendLogout(scope, std::move(accessToken));
  co_await std::move(ending);
}

Task<void> AuthClient::endSessions(SignOutScope scope, AuthSession signedIn) {
  auto removing = holder_->replace(std::nullopt);
  co_await std::move(removing);
  auto pending = signOutToken(std::move(signedIn));
  auto accessToken = co_await std::move(pending);
  auto ending = sendLogout(scope, std::move(accessToken));
  co_await std::move(ending);
}

Task<void> AuthClient::sendLogout(SignOutScope scope, std::string accessToken) {
  auto logout = request("POST", "logout");
  logout.query.push_back({"scope", std::string(rawValue(scope))});
  logout.bearerToken = std::move(accessToken);
  try {
    auto pending = send(std::move(logout));
    co_await std::move(pending);
  } catch (const BackendError& error) {
    if (error.status() != 401 && error.status() != 403 && error.status() != 404) throw;
  }
}

Task<std::string> AuthClient::signOutToken(AuthSession signedIn) {
  if (!options_.autoRefreshToken || !signedIn.expiresWithin(expiryMargin, now()))
    co_return signedIn.accessToken;
  // The session is forgotten already, so the refresh keeps nothing: its token only ends the
  // sessions.
  auto flight = flightFor(signedIn);
  auto waiting = awaitFlight(flight, std::chrono::steady_clock::duration(signOutTokenWait));
  const bool finished = co_await std::move(waiting);
  if (finished && flight->session) co_return flight->session->accessToken;
  co_return signedIn.accessToken;
}

AsyncStream<AuthStateChange> AuthClient::authStateChanges() {
  auto [stream, continuation] = AsyncStream<AuthStateChange>::make();
  // One lock from the read to the registration, as emit() takes it: a change stored meanwhile
  // then reaches the stream after its first event, at worst with the session that event had.
  std::lock_guard lock(mutex_);
  auto initial = session_;
  if (initial && !options_.emitLocalSessionAsInitialSession && initial->expiresWithin(0, now()))
    initial.reset();
  continuation.yield({AuthChangeEvent::initialSession, std::move(initial)});
  listeners_.push_back(std::move(continuation));
  return std::move(stream);
}

}  // namespace platform::backend
