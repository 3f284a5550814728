#pragma once

// The values of the auth client: the signed-in user and the session that carries the user's
// tokens. A session holds secrets: nothing prints one, and no error text holds its tokens.

#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::backend {

struct AuthUser {
  Uuid id;
  // Nothing when the user has none (the server writes "" then).
  std::optional<std::string> email;

  static AuthUser fromJSON(const json::Object& object);
  void toJSON(json::Writer& writer) const;
  friend bool operator==(const AuthUser&, const AuthUser&) = default;
};

struct AuthSession {
  std::string accessToken;
  std::string tokenType;       // "bearer"
  std::int64_t expiresIn = 0;  // seconds the access token was issued for
  Date expiresAt;              // when the access token stops being accepted
  std::string refreshToken;
  AuthUser user;

  // Whether the access token expires within `margin` seconds of `now` (or already has).
  bool expiresWithin(double margin, Date now) const {
    return expiresAt.secondsSinceReferenceDate - now.secondsSinceReferenceDate < margin;
  }

  // Reads the server's session answer (also the stored form): "access_token", "token_type",
  // "expires_in", "refresh_token" and "user" required, "expires_at" (seconds since 1970)
  // optional, else `now` + expires_in. Throws json::DecodingError naming the key, never a value.
  static AuthSession decode(std::string_view json, Date now);
  // The stored form, the server's keys.
  std::string encode() const;
  // Those keys, as members of the object `writer` has open.
  void toJSON(json::Writer& writer) const;

  friend bool operator==(const AuthSession&, const AuthSession&) = default;
};

}  // namespace platform::backend
