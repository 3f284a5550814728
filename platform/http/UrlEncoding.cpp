#include "platform/http/UrlEncoding.h"

#include <curl/curl.h>

#include <memory>

namespace platform::http {

std::string percentEncoded(std::string_view text) { return percentEncoded(text, {}); }

std::string percentEncoded(std::string_view text, std::string_view alsoKept) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                            byte == '_' || byte == '~';
    if (unreserved || alsoKept.find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 0xF];
    }
  }
  return out;
}

std::string redactedURL(std::string_view url) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
  const std::string text(url);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
    return "<invalid URL>";
  const auto part = [&](CURLUPart which) {
    char* value = nullptr;
    std::string result;
    if (curl_url_get(handle.get(), which, &value, 0) == CURLUE_OK && value) result = value;
    curl_free(value);
    return result;
  };
  std::string out = part(CURLUPART_SCHEME) + "://" + part(CURLUPART_HOST);
  if (const auto port = part(CURLUPART_PORT); !port.empty()) out += ":" + port;
  return out + part(CURLUPART_PATH);
}

}  // namespace platform::http
