#include "VornKit/services/AudioCacheFileName.h"

#include <cstddef>

#include "platform/http/UrlEncoding.h"

namespace vorn {
namespace {

constexpr std::size_t maxFileNameBytes = 255;

bool isSchemeCharacter(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return first ? letter : letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The length of "scheme:" at the start of `text`, or 0 when it has none.
std::size_t schemeLength(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ':') {
      return i == 0 ? 0 : i + 1;
    }
    if (!isSchemeCharacter(text[i], i == 0)) {
      return 0;
    }
  }
  return 0;
}

// An authority whose IP-literal bracket is unbalanced cannot be parsed.
bool isParsableAuthority(std::string_view authority) {
  const auto open = authority.find('[');
  const auto close = authority.find(']');
  if (open == std::string_view::npos) {
    return close == std::string_view::npos;
  }
  return close != std::string_view::npos && close > open;
}

bool isPlainFileName(std::string_view name) {
  return !name.empty() && name.size() <= maxFileNameBytes && name.front() != '.' &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace

std::optional<std::string> audioCacheFileName(std::string_view reference) {
  if (reference.empty()) {
    return std::nullopt;
  }
  // The query and fragment take no part in the name.
  std::string_view rest = reference.substr(0, reference.find_first_of("?#"));
  rest.remove_prefix(schemeLength(rest));
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const auto pathStart = rest.find('/');
    if (!isParsableAuthority(rest.substr(0, pathStart))) {
      return std::nullopt;
    }
    rest = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
  }
  const auto lastSlash = rest.rfind('/');
  const std::string name = platform::http::percentDecoded(
      lastSlash == std::string_view::npos ? rest : rest.substr(lastSlash + 1));
  if (!isPlainFileName(name)) {
    return std::nullopt;
  }
  return name;
}

}  // namespace vorn
