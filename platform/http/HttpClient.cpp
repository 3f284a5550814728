#include "platform/http/HttpClient.h"

#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/PendingWait.h"
#include "platform/http/HttpError.h"
#include "platform/http/UrlEncoding.h"
#include "platform/http/UrlOrigin.h"

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace platform::http {
namespace {

using Clock = std::chrono::steady_clock;

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isToken(std::string_view text) {
  if (text.empty()) return false;
  return std::ranges::all_of(text, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

bool isSafeHeaderValue(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string describe(const HttpRequest& request, std::string_view what) {
  return request.method + " " + redactedURL(request.url) + ": " + std::string(what);
}

void validate(const HttpRequest& request) {
  if (!isToken(request.method))
    throw HttpError(HttpError::Kind::invalidRequest, "invalid HTTP method");
  if (!httpOrigin(request.url)) {
    throw HttpError(HttpError::Kind::unsupportedURL,
                    "only absolute http and https URLs are fetched");
  }
  if (request.body && (request.method == "GET" || request.method == "HEAD")) {
    throw HttpError(HttpError::Kind::invalidRequest,
                    describe(request, "a " + request.method + " has no body"));
  }
  for (const auto& [name, value] : request.headers) {
    // The value is never named: it may be a key or a token.
    if (!isToken(name) || !isSafeHeaderValue(value)) {
      throw HttpError(HttpError::Kind::invalidRequest,
                      describe(request, "invalid header " + (isToken(name) ? name : "name")));
    }
  }
}

HttpError::Kind kindOf(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return HttpError::Kind::timedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return HttpError::Kind::connectionFailed;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return HttpError::Kind::tls;
    case CURLE_FILESIZE_EXCEEDED: return HttpError::Kind::responseTooLarge;
    case CURLE_UNSUPPORTED_PROTOCOL: return HttpError::Kind::unsupportedURL;
    default: return HttpError::Kind::transferFailed;
  }
}

// The awaiting task's completion, type-erased so the engine can hold it.
struct Completion {
  virtual ~Completion() = default;
  virtual void complete(std::exception_ptr failure, HttpResponse response) = 0;
};

struct Transfer {
  HttpRequest request;  // as it stands after the redirects so far
  HttpResponse response;
  std::size_t maxBytes = 0;
  bool tooLarge = false;
  int redirects = 0;
  Clock::time_point deadline;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  std::unique_ptr<Completion> completion;
};

size_t onBody(char* data, size_t size, size_t count, void* context) {
  auto& transfer = *static_cast<Transfer*>(context);
  const size_t length = size * count;
  if (transfer.response.body.size() + length > transfer.maxBytes) {
    transfer.tooLarge = true;
    return 0;  // aborts the transfer
  }
  transfer.response.body.append(data, length);
  return length;
}

size_t onHeader(char* data, size_t size, size_t count, void* context) {
  auto& transfer = *static_cast<Transfer*>(context);
  const size_t length = size * count;
  std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    transfer.response.headers.clear();  // a new response begins (after a 1xx)
    return length;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  auto value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
    value.remove_suffix(1);
  transfer.response.headers.emplace_back(asciiLowercased(line.substr(0, colon)),
                                         std::string(value));
  return length;
}

}  // namespace

struct HttpClient::Engine {
  explicit Engine(const HttpClientOptions& options) : options(options) {
    initialiseCurlOnce();
    multi = curl_multi_init();
    worker = std::thread([this] { run(); });
  }

  ~Engine() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    curl_multi_wakeup(multi);
    worker.join();
    curl_multi_cleanup(multi);
  }

  void submit(std::shared_ptr<Transfer> transfer) {
    {
      std::lock_guard lock(mutex);
      if (!stopping) {
        pending.push_back(std::move(transfer));
        transfer = nullptr;
      }
    }
    if (transfer) {
      transfer->completion->complete(
          std::make_exception_ptr(HttpError(HttpError::Kind::shutDown,
                                            describe(transfer->request, "the client shut down"))),
          {});
      return;
    }
    curl_multi_wakeup(multi);
  }

  void cancel(std::weak_ptr<Transfer> transfer) {
    {
      std::lock_guard lock(mutex);
      cancellations.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi);
  }

  void run() {
    for (;;) {
      std::vector<std::shared_ptr<Transfer>> added;
      std::vector<std::weak_ptr<Transfer>> cancelled;
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
        added.swap(pending);
        cancelled.swap(cancellations);
      }
      for (auto& transfer : added) start(std::move(transfer));
      for (auto& weak : cancelled) {
        if (auto transfer = weak.lock(); transfer && active.contains(transfer.get())) {
          finish(*transfer, std::make_exception_ptr(CancellationError()));
        }
      }
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE) done(message->easy_handle, message->data.result);
      }
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    std::vector<std::shared_ptr<Transfer>> remaining;
    {
      std::lock_guard lock(mutex);
      remaining.swap(pending);
    }
    for (auto& [raw, transfer] : active) remaining.push_back(transfer);
    for (auto& transfer : remaining) {
      auto failure = std::make_exception_ptr(HttpError(
          HttpError::Kind::shutDown, describe(transfer->request, "the client shut down")));
      finish(*transfer, failure);
    }
  }

  void start(std::shared_ptr<Transfer> transfer) {
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(transfer->deadline - Clock::now());
    if (remaining.count() <= 0) {
      finish(*transfer, std::make_exception_ptr(HttpError(
                            HttpError::Kind::timedOut, describe(transfer->request, "timed out"))));
      return;
    }
    CURL* easy = curl_easy_init();
    transfer->easy = easy;
    const HttpRequest& request = transfer->request;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are ours, see done()
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.connectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer->maxBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    for (const auto& [name, value] : request.headers) {
      // "Name;" is curl's form of a header with an empty value ("Name:" would remove it).
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      transfer->headerList = curl_slist_append(transfer->headerList, line.c_str());
    }
    // No 100-continue round trip before a large body.
    transfer->headerList = curl_slist_append(transfer->headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList);
    if (request.method == "GET") {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
      if (request.method != "POST")
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
      if (request.body || request.method == "POST") {
        const std::string& body = request.body ? *request.body : emptyBody;
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
      }
    }
    active.emplace(transfer.get(), transfer);
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
      // libcurl would never drive it, nor time it out: the caller would wait for ever.
      finish(*transfer, std::make_exception_ptr(HttpError(
                            HttpError::Kind::transferFailed,
                            describe(transfer->request, "the transfer could not be started"))));
    }
  }

  void done(CURL* easy, CURLcode result) {
    Transfer* raw = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
    auto transfer = active.at(raw);
    if (result != CURLE_OK) {
      finish(*transfer, std::make_exception_ptr(failureOf(*transfer, result)));
      return;
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    const char* location = nullptr;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    const bool redirect =
        status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (redirect && location) {
      redirectTo(std::move(transfer), std::string(location), status);
      return;
    }
    transfer->response.status = static_cast<int>(status);
    finish(*transfer, nullptr);
  }

  // libcurl names some faults of an answer after what they usually mean: an answer that is not
  // HTTP at all (it takes it for HTTP/0.9, which it refuses) is an unsupported protocol, and a
  // status or header line past its limit (100 KiB) is out of memory. Once the request has gone
  // out, neither can mean the URL or this process, so they are told by what did happen.
  static HttpError failureOf(const Transfer& transfer, CURLcode result) {
    long sent = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_REQUEST_SIZE, &sent);
    auto kind = kindOf(result);
    std::string what = curl_easy_strerror(result);
    if (transfer.tooLarge || kind == HttpError::Kind::responseTooLarge) {
      kind = HttpError::Kind::responseTooLarge;
      what = "the response exceeds " + std::to_string(transfer.maxBytes) + " bytes";
    } else if (sent > 0 &&
               (result == CURLE_UNSUPPORTED_PROTOCOL || result == CURLE_WEIRD_SERVER_REPLY)) {
      kind = HttpError::Kind::transferFailed;
      what = "the answer was malformed";
    } else if (sent > 0 && result == CURLE_OUT_OF_MEMORY) {
      kind = HttpError::Kind::responseTooLarge;
      what = "the answer's header is too large";
    }
    return HttpError(kind, describe(transfer.request, what));
  }

  void redirectTo(std::shared_ptr<Transfer> transfer, std::string location, long status) {
    if (++transfer->redirects > options.maxRedirects) {
      finish(*transfer,
             std::make_exception_ptr(HttpError(HttpError::Kind::tooManyRedirects,
                                               describe(transfer->request, "too many redirects"))));
      return;
    }
    const auto target = httpOrigin(location);
    if (!target) {
      finish(*transfer,
             std::make_exception_ptr(HttpError(
                 HttpError::Kind::unsupportedURL,
                 describe(transfer->request, "redirected to a URL that is not http or https"))));
      return;
    }
    release(*transfer);
    active.erase(transfer.get());
    HttpRequest& request = transfer->request;
    const auto origin = httpOrigin(request.url);
    const bool sameOrigin = origin == target;
    if (!sameOrigin) {
      std::erase_if(request.headers, [](const HttpHeader& header) {
        return !headerNameEquals(header.first, "Accept") &&
               !headerNameEquals(header.first, "Content-Type");
      });
    }
    if (status == 303 || ((status == 301 || status == 302) && request.method == "POST")) {
      if (request.method != "HEAD") request.method = "GET";
      request.body.reset();
      std::erase_if(request.headers, [](const HttpHeader& header) {
        return headerNameEquals(header.first, "Content-Type");
      });
    }
    // A body can hold what a header would (refresh tokens, one-time codes, e-mail addresses),
    // and a redirect that keeps it would hand it to a host the caller never named.
    if (!sameOrigin && request.body) {
      finish(*transfer, std::make_exception_ptr(HttpError(
                            HttpError::Kind::redirectRefused,
                            describe(request, "refused to send the body on to another origin"))));
      return;
    }
    request.url = std::move(location);
    transfer->response = {};
    transfer->tooLarge = false;
    start(std::move(transfer));
  }

  void release(Transfer& transfer) {
    if (transfer.easy) {
      curl_multi_remove_handle(multi, transfer.easy);
      curl_easy_cleanup(transfer.easy);
      transfer.easy = nullptr;
    }
    curl_slist_free_all(transfer.headerList);
    transfer.headerList = nullptr;
  }

  void finish(Transfer& transfer, std::exception_ptr failure) {
    release(transfer);
    auto keep = active.contains(&transfer) ? active.at(&transfer) : nullptr;
    active.erase(&transfer);
    auto completion = std::move(transfer.completion);
    if (completion)
      completion->complete(failure, failure ? HttpResponse{} : std::move(transfer.response));
  }

  const HttpClientOptions options;
  const std::string emptyBody;
  CURLM* multi = nullptr;
  std::mutex mutex;
  bool stopping = false;                                  // guarded by mutex
  std::vector<std::shared_ptr<Transfer>> pending;         // guarded by mutex
  std::vector<std::weak_ptr<Transfer>> cancellations;     // guarded by mutex
  std::map<Transfer*, std::shared_ptr<Transfer>> active;  // worker thread only
  std::thread worker;
};

namespace {

template <typename Handler>
struct CompletionOf final : Completion {
  CompletionOf(Handler handler, Executor executor, boost::asio::cancellation_slot slot)
      : handler(std::move(handler)), executor(std::move(executor)), slot(slot) {}

  void complete(std::exception_ptr failure, HttpResponse response) override {
    // The slot is cleared on the task's own executor, where its emits also run.
    boost::asio::post(executor, [handler = std::move(handler), slot = slot, failure,
                                 response = std::move(response)]() mutable {
      if (slot.is_connected()) slot.clear();
      std::move(handler)(failure, std::move(response));
    });
  }

  Handler handler;
  Executor executor;
  boost::asio::cancellation_slot slot;
};

struct CancelTransfer {
  // Spelled out: the slot constructs it from a parenthesised list, which clang 14 does not
  // accept for an aggregate.
  CancelTransfer(HttpClient::Engine* engine, std::weak_ptr<Transfer> transfer)
      : engine(engine), transfer(std::move(transfer)) {}

  HttpClient::Engine* engine;
  std::weak_ptr<Transfer> transfer;
  void operator()(boost::asio::cancellation_type_t type) {
    if (type != boost::asio::cancellation_type::none) engine->cancel(transfer);
  }
};

struct Initiation {
  HttpClient::Engine* engine;
  HttpRequest request;
  HttpClientOptions options;

  template <typename Handler>
  void operator()(Handler handler) {
    auto transfer = std::make_shared<Transfer>();
    transfer->deadline = Clock::now() + request.timeout.value_or(options.totalTimeout);
    transfer->maxBytes = options.maxResponseBytes;
    transfer->request = std::move(request);
    auto slot = boost::asio::get_associated_cancellation_slot(handler);
    Executor executor = boost::asio::prefer(boost::asio::get_associated_executor(handler),
                                            boost::asio::execution::outstanding_work.tracked);
    transfer->completion =
        std::make_unique<CompletionOf<Handler>>(std::move(handler), std::move(executor), slot);
    if (slot.is_connected()) slot.template emplace<CancelTransfer>(engine, transfer);
    engine->submit(std::move(transfer));
  }
};

Task<HttpResponse> sendThrough(std::shared_ptr<HttpClient> client, HttpClient::Engine* engine,
                               HttpRequest request) {
  validate(request);
  const bool cancelled = co_await isCancelled();
  if (cancelled) throw CancellationError();
  const PendingWait noted("HTTP client: " + describe(request, "the answer"));
  // Named first: g++ 12 destroys a temporary of a co_await expression twice.
  Initiation initiation{engine, std::move(request), client->options()};
  co_return co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&,
                                                 void(std::exception_ptr, HttpResponse)>(
      std::move(initiation), boost::asio::use_awaitable);
}

}  // namespace

HttpClient::HttpClient(HttpClientOptions options)
    : options_(options), engine_(std::make_unique<Engine>(options_)) {}

HttpClient::~HttpClient() = default;

std::shared_ptr<HttpClient> HttpClient::create(HttpClientOptions options) {
  return std::shared_ptr<HttpClient>(new HttpClient(options));
}

Task<HttpResponse> HttpClient::send(HttpRequest request) {
  return sendThrough(shared_from_this(), engine_.get(), std::move(request));
}

}  // namespace platform::http
