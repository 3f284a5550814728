#pragma once

// What the session file, and each text written beside it, holds: one choice of the user, a
// sign-in (its session, as refreshed since) or a sign-out (no session), with the moment it was
// made, by which choices are ordered (see SessionHolder). A session holds secrets: nothing prints
// one, and no error text holds its tokens.

#include "platform/backend/AuthSession.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::backend {

struct StoredChoice {
  // When the user made it, in microseconds since 1970-01-01 UTC. A text stored before choices
  // carried their moment holds 0: older than any choice made since.
  std::int64_t madeAt = 0;
  // The sign-in's session; nothing for a sign-out, or for a sign-in the server has ended.
  std::optional<AuthSession> session;

  // `date` in the unit of `madeAt`.
  static std::int64_t momentOf(Date date);

  // Reads a stored text: the session's keys with "chosen_at_us" among them (or without it, as
  // stored before), or "chosen_at_us" alone for no session. Throws json::DecodingError for
  // anything else, naming the key, never a value.
  static StoredChoice decode(std::string_view text, Date now);
  // The stored form: the session's keys, if any, and "chosen_at_us".
  std::string encode() const;
  void toJSON(json::Writer& writer) const;

  bool newerThan(const StoredChoice& other) const { return madeAt > other.madeAt; }
  friend bool operator==(const StoredChoice&, const StoredChoice&) = default;
};

}  // namespace platform::backend
