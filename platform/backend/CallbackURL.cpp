#include "platform/backend/CallbackURL.h"

namespace platform::backend {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string formDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

void appendPairs(std::string_view part, std::vector<std::pair<std::string, std::string>>& pairs) {
  while (!part.empty()) {
    const auto end = part.find('&');
    const auto item = part.substr(0, end);
    const auto equals = item.find('=');
    if (equals != std::string_view::npos && equals + 1 < item.size()) {
      pairs.emplace_back(formDecoded(item.substr(0, equals)), formDecoded(item.substr(equals + 1)));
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

}  // namespace platform::backend
