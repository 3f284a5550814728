#include "testing/LoopbackAuth.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/JsonError.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Uuid.h"

#include <cmath>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace platform::testing {
namespace {

struct OtpBody {
  std::string email;
  bool createUser = true;
  static OtpBody fromJSON(const json::Object& o) {
    return {text::lowercased(o.required<std::string>("email")),
            o.valueOr<bool>("create_user", true)};
  }
};

struct VerifyBody {
  std::string email;
  std::string token;
  std::string type;
  static VerifyBody fromJSON(const json::Object& o) {
    return {text::lowercased(o.required<std::string>("email")), o.required<std::string>("token"),
            o.required<std::string>("type")};
  }
};

struct RefreshBody {
  std::string refreshToken;
  static RefreshBody fromJSON(const json::Object& o) {
    return {o.required<std::string>("refresh_token")};
  }
};

LoopbackResponse errorAnswer(int status, std::string_view code, std::string_view message) {
  json::Writer w(json::DateForm::iso8601);
  w.beginObject();
  w.field("code", code);
  w.field("message", message);
  w.endObject();
  return {status, {}, w.take()};
}

std::optional<std::string> bearerOf(const LoopbackRequest& request) {
  const auto header = request.header("Authorization");
  if (!header || header->size() < 7 ||
      (header->compare(0, 7, "Bearer ") != 0 && header->compare(0, 7, "bearer ") != 0)) {
    return std::nullopt;
  }
  return header->substr(7);
}

}  // namespace

struct LoopbackAuth::State {
  struct User {
    std::string id;
    bool confirmed = false;
  };
  struct Code {
    std::string code;
    std::string kind;
    double issuedAt = 0;
  };
  struct Access {
    std::string sessionId;
    double expiresAt = 0;  // seconds since 1970
  };
  struct Refresh {
    std::string sessionId;
    std::string parent;  // the token it was exchanged for; empty for a sign-in's first
    int issued = 0;      // the order of issue, so that the latest unspent one is the active one
    bool spent = false;
    double spentAt = 0;  // seconds since 1970
  };
  struct Session {
    std::string userId;
    bool live = true;
    bool reuseDetected = false;  // ended for a spent token presented again
  };

  mutable std::mutex mutex;
  std::function<Date()> now = [] { return SystemClock::shared().now(); };
  double tokenLifetime = 3600;
  double codeLifetime = 3600;
  bool verifyAnswersUserOnly = false;
  bool singleUseRefreshTokens = false;
  double reuseInterval = 10;
  std::chrono::milliseconds refreshAnswerDelay{0};
  int delayedRefreshAnswers = 0;
  std::function<void(const std::string&, const std::string&)> codeSink;
  std::map<std::string, User> users;  // by e-mail in lower case
  std::map<std::string, Code> codes;  // by e-mail in lower case
  std::map<std::string, Access> accessTokens;
  std::map<std::string, Refresh> refreshTokens;
  std::map<std::string, Session> sessions;
  std::mt19937_64 random{std::random_device{}()};
  int counter = 0;

  double unixNow() const { return now().unixTime(); }

  std::string hex() {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i) text += digits[random() % 16];
    return text;
  }

  static std::string newId() { return Uuid::random().lowercaseString(); }

  std::string emailOf(const std::string& userId) const {
    for (const auto& [email, user] : users) {
      if (user.id == userId) return email;
    }
    return {};
  }

  std::string userJSON(const std::string& userId) const {
    json::Writer w(json::DateForm::iso8601);
    w.beginObject();
    w.field("id", userId);
    w.field("aud", "authenticated");
    w.field("role", "authenticated");
    w.field("email", emailOf(userId));
    w.field("created_at", "2024-05-01T00:00:00Z");
    w.field("updated_at", "2024-05-01T00:00:00Z");
    w.endObject();
    return w.take();
  }

  // A new access token of the sign-in `sessionId` (a new sign-in when empty), with a new refresh
  // token exchanged for `parent`, or with the refresh token `keep` already issued.
  IssuedSession issue(const std::string& userId, std::string sessionId = {},
                      const std::string& parent = {}, const std::string& keep = {}) {
    if (sessionId.empty()) {
      sessionId = newId();
      sessions[sessionId] = {userId, true};
    }
    ++counter;
    IssuedSession issued;
    issued.accessToken = "loopback-access-" + std::to_string(counter) + "-" + hex();
    issued.refreshToken =
        keep.empty() ? "loopback-refresh-" + std::to_string(counter) + "-" + hex() : keep;
    issued.expiresIn = static_cast<std::int64_t>(tokenLifetime);
    issued.expiresAt = static_cast<std::int64_t>(std::floor(unixNow() + tokenLifetime));
    issued.userId = userId;
    accessTokens[issued.accessToken] = {sessionId, static_cast<double>(issued.expiresAt)};
    if (keep.empty()) refreshTokens[issued.refreshToken] = {sessionId, parent, counter};
    return issued;
  }

  // The latest unspent refresh token of a sign-in, its token; empty when none is.
  std::string activeToken(const std::string& sessionId) const {
    const std::pair<const std::string, Refresh>* active = nullptr;
    for (const auto& entry : refreshTokens) {
      if (entry.second.sessionId == sessionId && !entry.second.spent &&
          (!active || entry.second.issued > active->second.issued))
        active = &entry;
    }
    return active ? active->first : std::string();
  }

  std::string sessionJSON(const IssuedSession& issued) const {
    return R"({"access_token":")" + issued.accessToken +
           R"(","token_type":"bearer","expires_in":)" + std::to_string(issued.expiresIn) +
           R"(,"expires_at":)" + std::to_string(issued.expiresAt) + R"(,"refresh_token":")" +
           issued.refreshToken + R"(","user":)" + userJSON(issued.userId) + "}";
  }

  // The session of a live, unexpired access token.
  const Access* liveAccess(const std::string& token) const {
    const auto found = accessTokens.find(token);
    if (found == accessTokens.end() || found->second.expiresAt <= unixNow()) return nullptr;
    const auto session = sessions.find(found->second.sessionId);
    return session != sessions.end() && session->second.live ? &found->second : nullptr;
  }

  LoopbackResponse otp(const LoopbackRequest& request) {
    const auto body = json::decode<OtpBody>(request.body, json::DateForm::iso8601);
    auto user = users.find(body.email);
    if (user == users.end()) {
      if (!body.createUser) return errorAnswer(422, "otp_disabled", "Signups not allowed for otp");
      user = users.emplace(body.email, User{newId(), false}).first;
    }
    std::string code;
    for (int i = 0; i < 8; ++i) code += static_cast<char>('0' + random() % 10);
    codes[body.email] = {code, user->second.confirmed ? "magiclink" : "signup", unixNow()};
    if (codeSink) codeSink(body.email, code);
    return {200, {}, "{}"};
  }

  LoopbackResponse verify(const LoopbackRequest& request) {
    const auto body = json::decode<VerifyBody>(request.body, json::DateForm::iso8601);
    const auto code = codes.find(body.email);
    const bool valid = code != codes.end() && code->second.code == body.token &&
                       code->second.kind == body.type &&
                       unixNow() - code->second.issuedAt < codeLifetime;
    if (!valid) return errorAnswer(403, "otp_expired", "Token has expired or is invalid");
    codes.erase(code);
    auto& user = users[body.email];
    user.confirmed = true;
    if (verifyAnswersUserOnly) return {200, {}, userJSON(user.id)};
    return {200, {}, sessionJSON(issue(user.id))};
  }

  LoopbackResponse token(const LoopbackRequest& request) {
    if (request.queryValue("grant_type") != "refresh_token") {
      return errorAnswer(400, "validation_failed", "unsupported_grant_type");
    }
    const auto body = json::decode<RefreshBody>(request.body, json::DateForm::iso8601);
    const auto found = refreshTokens.find(body.refreshToken);
    const auto alreadyUsed = [] {
      return errorAnswer(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
    };
    if (found == refreshTokens.end()) {
      return errorAnswer(400, "refresh_token_not_found",
                         "Invalid Refresh Token: Refresh Token Not Found");
    }
    Refresh& token = found->second;
    Session& session = sessions[token.sessionId];
    if (!session.live) {
      if (session.reuseDetected) return alreadyUsed();
      return errorAnswer(400, "refresh_token_not_found",
                         "Invalid Refresh Token: Refresh Token Not Found");
    }
    const std::string sessionId = token.sessionId;
    if (!token.spent) {
      token.spent = true;
      token.spentAt = unixNow();
      return {200, {}, sessionJSON(issue(session.userId, sessionId, found->first))};
    }
    if (singleUseRefreshTokens) return alreadyUsed();
    const std::string active = activeToken(sessionId);
    if (!active.empty() && refreshTokens[active].parent == found->first)
      return {200, {}, sessionJSON(issue(session.userId, sessionId, {}, active))};
    if (unixNow() - token.spentAt < reuseInterval)
      return {200, {}, sessionJSON(issue(session.userId, sessionId, found->first))};
    // Taken as a stolen token: the whole sign-in ends.
    session.live = false;
    session.reuseDetected = true;
    return alreadyUsed();
  }

  LoopbackResponse user(const LoopbackRequest& request) {
    const auto token = bearerOf(request);
    const Access* access = token ? liveAccess(*token) : nullptr;
    if (!access)
      return errorAnswer(401, "bad_jwt",
                         "invalid JWT: unable to parse or verify signature, token is expired");
    return {200, {}, userJSON(sessions[access->sessionId].userId)};
  }

  LoopbackResponse logout(const LoopbackRequest& request) {
    const auto token = bearerOf(request);
    const Access* access = token ? liveAccess(*token) : nullptr;
    if (!access)
      return errorAnswer(401, "bad_jwt",
                         "invalid JWT: unable to parse or verify signature, token is expired");
    const auto scope = request.queryValue("scope").value_or("global");
    const auto current = access->sessionId;
    const auto userId = sessions[current].userId;
    for (auto& [id, session] : sessions) {
      if (session.userId != userId) continue;
      if (scope == "global" || (scope == "local" && id == current) ||
          (scope == "others" && id != current))
        session.live = false;
    }
    return {204, {}, ""};
  }

  LoopbackResponse handle(const LoopbackRequest& request) {
    if (request.header("Apikey") != std::string(LoopbackBackend::publishableKey)) {
      return errorAnswer(401, "no_authorization", "Invalid API key");
    }
    std::chrono::milliseconds answerDelay{0};
    auto response = handleLocked(request, answerDelay);
    std::this_thread::sleep_for(answerDelay);
    return response;
  }

  LoopbackResponse handleLocked(const LoopbackRequest& request,
                                std::chrono::milliseconds& answerDelay) {
    std::lock_guard lock(mutex);
    if (request.path == "/auth/v1/token" && delayedRefreshAnswers > 0) {
      --delayedRefreshAnswers;
      answerDelay = refreshAnswerDelay;
    }
    try {
      if (request.method == "POST" && request.path == "/auth/v1/otp") return otp(request);
      if (request.method == "POST" && request.path == "/auth/v1/verify") return verify(request);
      if (request.method == "POST" && request.path == "/auth/v1/token") return token(request);
      if (request.method == "GET" && request.path == "/auth/v1/user") return user(request);
      if (request.method == "POST" && request.path == "/auth/v1/logout") return logout(request);
    } catch (const json::DecodingError&) {
      return errorAnswer(400, "bad_json", "Could not parse request body as JSON");
    }
    return errorAnswer(404, "not_found", "no route");
  }

  std::optional<LoopbackResponse> checkToken(const LoopbackRequest& request) const {
    if (request.path.starts_with("/auth/v1")) return std::nullopt;
    const auto token = bearerOf(request);
    if (!token || *token == LoopbackBackend::publishableKey) return std::nullopt;
    std::lock_guard lock(mutex);
    if (liveAccess(*token)) return std::nullopt;
    if (accessTokens.contains(*token)) {
      return LoopbackResponse{
          401, {}, R"({"code":"PGRST303","details":null,"hint":null,"message":"JWT expired"})"};
    }
    return LoopbackResponse{
        401,
        {},
        R"({"code":"PGRST301","details":null,"hint":null,"message":"No suitable key or wrong key type"})"};
  }
};

LoopbackAuth::LoopbackAuth(LoopbackBackend& backend) : state_(std::make_shared<State>()) {
  backend.mount("/auth/v1", [state = state_](const LoopbackRequest& request) {
    return state->handle(request);
  });
  backend.setTokenCheck(
      [state = state_](const LoopbackRequest& request) { return state->checkToken(request); });
}

void LoopbackAuth::setNow(std::function<Date()> now) {
  std::lock_guard lock(state_->mutex);
  state_->now = std::move(now);
}

void LoopbackAuth::setTokenLifetime(double seconds) {
  std::lock_guard lock(state_->mutex);
  state_->tokenLifetime = seconds;
}

void LoopbackAuth::setCodeLifetime(double seconds) {
  std::lock_guard lock(state_->mutex);
  state_->codeLifetime = seconds;
}

void LoopbackAuth::setVerifyAnswersUserOnly(bool userOnly) {
  std::lock_guard lock(state_->mutex);
  state_->verifyAnswersUserOnly = userOnly;
}

void LoopbackAuth::setSingleUseRefreshTokens(bool singleUse) {
  std::lock_guard lock(state_->mutex);
  state_->singleUseRefreshTokens = singleUse;
}

void LoopbackAuth::setRefreshTokenReuseInterval(double seconds) {
  std::lock_guard lock(state_->mutex);
  state_->reuseInterval = seconds;
}

void LoopbackAuth::delayRefreshAnswers(std::chrono::milliseconds delay, int count) {
  std::lock_guard lock(state_->mutex);
  state_->refreshAnswerDelay = delay;
  state_->delayedRefreshAnswers = count;
}

void LoopbackAuth::onCodeSent(
    std::function<void(const std::string& email, const std::string& code)> sink) {
  std::lock_guard lock(state_->mutex);
  state_->codeSink = std::move(sink);
}

std::optional<std::string> LoopbackAuth::codeSentTo(const std::string& email) const {
  std::lock_guard lock(state_->mutex);
  const auto found = state_->codes.find(text::lowercased(email));
  return found == state_->codes.end() ? std::nullopt : std::optional(found->second.code);
}

std::optional<std::string> LoopbackAuth::codeKindSentTo(const std::string& email) const {
  std::lock_guard lock(state_->mutex);
  const auto found = state_->codes.find(text::lowercased(email));
  return found == state_->codes.end() ? std::nullopt : std::optional(found->second.kind);
}

std::optional<std::string> LoopbackAuth::userId(const std::string& email) const {
  std::lock_guard lock(state_->mutex);
  const auto found = state_->users.find(text::lowercased(email));
  return found == state_->users.end() ? std::nullopt : std::optional(found->second.id);
}

LoopbackAuth::IssuedSession LoopbackAuth::issueSession(const std::string& email) {
  std::lock_guard lock(state_->mutex);
  const std::string key = text::lowercased(email);
  auto user = state_->users.find(key);
  if (user == state_->users.end())
    user = state_->users.emplace(key, State::User{state_->newId(), true}).first;
  user->second.confirmed = true;
  return state_->issue(user->second.id);
}

std::size_t LoopbackAuth::liveSessionCount() const {
  std::lock_guard lock(state_->mutex);
  std::size_t live = 0;
  for (const auto& [id, session] : state_->sessions) live += session.live ? 1 : 0;
  return live;
}

}  // namespace platform::testing
