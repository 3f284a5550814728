#include "platform/backend/StoredChoice.h"

#include "platform/foundation/JsonError.h"

#include <cmath>

namespace platform::backend {
namespace {

constexpr const char* madeAtKey = "chosen_at_us";

// What tells the two forms apart, read before the session itself.
struct Form {
  std::optional<std::int64_t> madeAt;
  bool hasSession = false;

  static Form fromJSON(const json::Object& o) {
    return {o.optional<std::int64_t>(madeAtKey), o.contains("access_token")};
  }
};

}  // namespace

std::int64_t StoredChoice::momentOf(Date date) {
  return static_cast<std::int64_t>(std::llround(date.unixTime() * 1e6));
}

StoredChoice StoredChoice::decode(std::string_view text, Date now) {
  const auto form = json::decode<Form>(text, json::DateForm::iso8601);
  if (!form.hasSession && !form.madeAt)
    throw json::DecodingError(json::DecodingError::Kind::keyNotFound, "access_token",
                              "key not found");
  StoredChoice choice{form.madeAt.value_or(0), std::nullopt};
  if (form.hasSession) choice.session = AuthSession::decode(text, now);
  return choice;
}

std::string StoredChoice::encode() const { return json::encode(*this, json::DateForm::iso8601); }

void StoredChoice::toJSON(json::Writer& w) const {
  if (session) session->toJSON(w);
  w.field(madeAtKey, madeAt);
}

}  // namespace platform::backend
