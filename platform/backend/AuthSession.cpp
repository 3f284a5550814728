#include "platform/backend/AuthSession.h"

#include <cmath>

namespace platform::backend {
namespace {

// The wire form, before a missing expiry time is filled in.
struct SessionAnswer {
  std::string accessToken;
  std::string tokenType;
  std::int64_t expiresIn = 0;
  std::optional<double> expiresAt;
  std::string refreshToken;
  AuthUser user;

  static SessionAnswer fromJSON(const json::Object& o) {
    return {o.required<std::string>("access_token"),  o.required<std::string>("token_type"),
            o.required<std::int64_t>("expires_in"),   o.optional<double>("expires_at"),
            o.required<std::string>("refresh_token"), o.required<AuthUser>("user")};
  }
};

}  // namespace

AuthUser AuthUser::fromJSON(const json::Object& o) {
  AuthUser user{o.required<Uuid>("id"), o.optional<std::string>("email")};
  if (user.email && user.email->empty()) user.email.reset();
  return user;
}

void AuthUser::toJSON(json::Writer& w) const {
  w.field("id", id.lowercaseString());
  w.field("email", email);
}

AuthSession AuthSession::decode(std::string_view text, Date now) {
  auto answer = json::decode<SessionAnswer>(text, json::DateForm::iso8601);
  const Date expiresAt =
      answer.expiresAt && std::isfinite(*answer.expiresAt)
          ? Date::fromUnixTime(*answer.expiresAt)
          : Date{now.secondsSinceReferenceDate + static_cast<double>(answer.expiresIn)};
  return {std::move(answer.accessToken),  std::move(answer.tokenType), answer.expiresIn, expiresAt,
          std::move(answer.refreshToken), std::move(answer.user)};
}

std::string AuthSession::encode() const { return json::encode(*this, json::DateForm::iso8601); }

void AuthSession::toJSON(json::Writer& w) const {
  w.field("access_token", accessToken);
  w.field("token_type", tokenType);
  w.field("expires_in", expiresIn);
  w.field("expires_at", expiresAt.unixTime());
  w.field("refresh_token", refreshToken);
  w.field("user", user);
}

}  // namespace platform::backend
