#pragma once

// The HTTP(S) client of the kit, on libcurl: one multi handle driven by one worker thread of the
// client, so every request shares its connection cache (keep-alive per host), its DNS cache and
// its TLS sessions. The awaiting task is resumed on its own executor.

#include "platform/concurrency/Task.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

#include <chrono>
#include <cstddef>
#include <memory>

namespace platform::http {

struct HttpClientOptions {
  std::chrono::milliseconds connectTimeout{10'000};
  // The whole request, redirects included, unless the request names its own.
  std::chrono::milliseconds totalTimeout{60'000};
  std::size_t maxResponseBytes = 64u << 20;
  int maxRedirects = 5;
};

class HttpClient : public std::enable_shared_from_this<HttpClient> {
 public:
  static std::shared_ptr<HttpClient> create(HttpClientOptions options = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends `request` and gives the final response of any status; throws HttpError when there is
  // none, and platform::CancellationError when the awaiting task is cancelled meanwhile.
  // Only http and https are spoken, TLS peer and host names are always verified, redirects are
  // followed up to the limit (a 303, and a 301/302 of a POST, become a GET without body; a
  // redirect to another origin drops every header but Accept and Content-Type, and one that
  // would still carry a body, a 307 or 308 above all, fails with HttpError::redirectRefused, so
  // keys and tokens never reach another host). Any thread; any number of calls at once.
  // Inside a coroutine, name the task before awaiting it (`auto pending = client->send(r);
  // co_await std::move(pending);`): g++ 12 destroys a by-value argument that is built inside a
  // co_await expression twice.
  Task<HttpResponse> send(HttpRequest request);

  const HttpClientOptions& options() const { return options_; }

  struct Engine;

 private:
  explicit HttpClient(HttpClientOptions options);
  HttpClientOptions options_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace platform::http
