#pragma once

// Reading a sign-in callback URL of the implicit flow: the pairs of its query and its fragment.

#include "platform/foundation/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::backend {

class CallbackURL {
 public:
  // The pairs of the query and then of the fragment, form-decoded ('+' is a space, %XX a byte);
  // pairs with an empty value are dropped, as the server's clients do.
  explicit CallbackURL(std::string_view url);

  // The first value of `name`, or nothing.
  std::optional<std::string> value(std::string_view name) const;
  // The first value of `name` when it is a whole decimal integer in range, or nothing.
  std::optional<std::int64_t> integer(std::string_view name) const;

  // When an access token issued for `expiresIn` seconds stops being accepted: the URL's
  // "expires_at" (seconds since 1970), but never later than `now` + `expiresIn`, and that alone
  // when the URL has no usable "expires_at". Anyone can hand the app such a URL, and an expiry
  // far ahead would keep the client from ever refreshing the session.
  Date expiresAt(std::int64_t expiresIn, Date now) const;

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

}  // namespace platform::backend
