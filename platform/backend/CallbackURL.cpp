#include "platform/backend/CallbackURL.h"

#include "platform/http/UrlEncoding.h"

#include <algorithm>
#include <charconv>

namespace platform::backend {
namespace {

void appendPairs(std::string_view part, std::vector<std::pair<std::string, std::string>>& pairs) {
  while (!part.empty()) {
    const auto end = part.find('&');
    const auto item = part.substr(0, end);
    const auto equals = item.find('=');
    if (equals != std::string_view::npos && equals + 1 < item.size()) {
      pairs.emplace_back(http::percentDecoded(item.substr(0, equals), true),
                         http::percentDecoded(item.substr(equals + 1), true));
    }
    if (end == std::string_view::npos) break;
    part.remove_prefix(end + 1);
  }
}

}  // namespace

CallbackURL::CallbackURL(std::string_view url) {
  const auto hash = url.find('#');
  const auto beforeFragment = url.substr(0, hash);
  if (const auto question = beforeFragment.find('?'); question != std::string_view::npos) {
    appendPairs(beforeFragment.substr(question + 1), pairs_);
  }
  if (hash != std::string_view::npos) appendPairs(url.substr(hash + 1), pairs_);
}

std::optional<std::string> CallbackURL::value(std::string_view name) const {
  for (const auto& [key, value] : pairs_) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::optional<std::int64_t> CallbackURL::integer(std::string_view name) const {
  const auto text = value(name);
  if (!text) return std::nullopt;
  std::int64_t number = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, number);
  if (error != std::errc() || stop != end) return std::nullopt;
  return number;
}

Date CallbackURL::expiresAt(std::int64_t expiresIn, Date now) const {
  const Date latest{now.secondsSinceReferenceDate + static_cast<double>(expiresIn)};
  const auto at = integer("expires_at");
  if (!at) return latest;
  return Date{std::min(Date::fromUnixTime(static_cast<double>(*at)).secondsSinceReferenceDate,
                       latest.secondsSinceReferenceDate)};
}

}  // namespace platform::backend
