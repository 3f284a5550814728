#include "platform/backend/CallbackURL.h"

#include <gtest/gtest.h>

namespace platform::backend {
namespace {

TEST(CallbackURLTest, TheExpiryIsTheURLsButNeverLaterThanExpiresInFromNow) {
  const Date now = Date::fromUnixTime(1'780'000'000);
  const auto after = [&](double seconds) { return Date{now.secondsSinceReferenceDate + seconds}; };
  struct Case {
    std::string pairs;
    std::optional<Date> expiry;  // nothing: the URL has no usable expires_in
  };
  const std::vector<Case> cases = {
      {"expires_in=3600&expires_at=1780001800", after(1800)},
      {"expires_in=3600&expires_at=1780003600", after(3600)},
      {"expires_in=3600&expires_at=99999999999", after(3600)},
      {"expires_in=3600&expires_at=1779999990", after(-10)},
      {"expires_in=3600", after(3600)},
      {"expires_in=3600&expires_at=", after(3600)},
      {"expires_in=3600&expires_at=soon", after(3600)},
      {"expires_in=3600&expires_at=1780001800.5", after(3600)},
      {"expires_in=3600&expires_at=1780001800abc", after(3600)},
      {"expires_in=3600&expires_at=999999999999999999999", after(3600)},
      {"expires_at=1780001800", std::nullopt},
      {"expires_in=3600s&expires_at=1780001800", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pairs);
    const CallbackURL url("vorn://auth-callback#access_token=a&" + c.pairs);
    const auto expiresIn = url.integer("expires_in");
    ASSERT_EQ(expiresIn.has_value(), c.expiry.has_value());
    if (expiresIn) {
      EXPECT_EQ(url.expiresAt(*expiresIn, now), *c.expiry);
    }
  }
}

}  // namespace
}  // namespace platform::backend
