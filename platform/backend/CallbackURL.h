#pragma once

// Reading a sign-in callback URL of the implicit flow: the pairs of its query and its fragment.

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

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

}  // namespace platform::backend
