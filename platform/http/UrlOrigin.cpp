#include "platform/http/UrlOrigin.h"

#include "platform/http/HttpResponse.h"

#include <curl/curl.h>

#include <memory>

namespace platform::http {

std::optional<UrlOrigin> httpOrigin(const std::string& url) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  const auto part = [&](CURLUPart which, unsigned flags) {
    char* value = nullptr;
    std::string result;
    if (curl_url_get(handle.get(), which, &value, flags) == CURLUE_OK && value) result = value;
    curl_free(value);
    return result;
  };
  UrlOrigin origin{asciiLowercased(part(CURLUPART_SCHEME, 0)),
                   asciiLowercased(part(CURLUPART_HOST, 0)),
                   part(CURLUPART_PORT, CURLU_DEFAULT_PORT)};
  if ((origin.scheme != "http" && origin.scheme != "https") || origin.host.empty())
    return std::nullopt;
  return origin;
}

}  // namespace platform::http
