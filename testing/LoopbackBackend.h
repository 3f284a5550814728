#pragma once

// A loopback stand-in for the backend in tests: a cpp-httplib server on 127.0.0.1 on an
// ephemeral port, started by the constructor and stopped by the destructor (one per fixture).
// Services mount under a path prefix ("/rest/v1": LoopbackRest); the core records every
// request before anything else happens to it and can fail requests on purpose.
//
// Faults are chosen per request, in arrival order: first the chooser (if one is set), then the
// first rule that matches and has uses left. Both see the request and its arrival index, so a
// seeded chooser gives the same faults on every run for the same sequence of requests.
//
// Note on drops: when a kept-alive connection closes before any byte of an answer, libcurl sends
// the request once more on a fresh connection (as browsers do), and that arrival is matched
// again. `dropAfterHandling` therefore sends the status line and headers before it closes, so
// the client always sees the failure and never re-sends the request itself.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace platform::testing {

using LoopbackPairs = std::vector<std::pair<std::string, std::string>>;

struct LoopbackRequest {
  std::string method;
  std::string path;      // percent-decoded
  std::string rawPath;   // as sent
  std::string rawQuery;  // as sent, without the '?'
  LoopbackPairs query;   // decoded as the backend's servers do: '+' is a space, %XX a byte
  LoopbackPairs headers;
  std::string body;
  int remotePort = 0;  // the client's side of the connection: equal ports, one connection

  // The first value of header `name` (any letter case), or of query item `name`.
  std::optional<std::string> header(std::string_view name) const;
  std::optional<std::string> queryValue(std::string_view name) const;
};

struct LoopbackResponse {
  int status = 200;
  LoopbackPairs headers;
  std::string body;
  std::string contentType = "application/json; charset=utf-8";
};

struct LoopbackFault {
  enum class Kind {
    errorStatus,         // answer `status` with `body`, without handling the request
    delay,               // wait `delay`, then handle and answer normally
    dropBeforeHandling,  // close the connection without handling or answering
    dropAfterHandling,   // handle (a write takes effect), send the headers, close
    truncatedBody,       // handle, announce the whole body, send half of it, close
  };
  Kind kind = Kind::errorStatus;
  int status = 500;
  std::string body;
  std::chrono::milliseconds delay{0};

  static LoopbackFault errorStatus(int status, std::string body = {});
  static LoopbackFault delayed(std::chrono::milliseconds delay);
  static LoopbackFault dropBeforeHandling();
  static LoopbackFault dropAfterHandling();
  static LoopbackFault truncatedBody();
};

using LoopbackHandler = std::function<LoopbackResponse(const LoopbackRequest&)>;
using LoopbackMatcher = std::function<bool(const LoopbackRequest&)>;
using LoopbackFaultChooser =
    std::function<std::optional<LoopbackFault>(const LoopbackRequest&, std::size_t index)>;

class LoopbackBackend {
 public:
  LoopbackBackend();
  ~LoopbackBackend();
  LoopbackBackend(const LoopbackBackend&) = delete;
  LoopbackBackend& operator=(const LoopbackBackend&) = delete;

  // "http://127.0.0.1:<port>"
  std::string url() const;
  int port() const { return port_; }
  // The key the tests' backend clients are made with.
  static constexpr std::string_view publishableKey = "sb_publishable_loopback-test-key";

  // Routes requests whose path starts with `prefix` + "/" (or equals it) to `handler`; the
  // longest prefix wins. Unrouted requests get 404. Handlers run on the server's threads, any
  // number at once.
  void mount(std::string prefix, LoopbackHandler handler);

  // Every request received so far, in arrival order.
  std::vector<LoopbackRequest> requests() const;
  std::size_t requestCount() const;
  void clearRequests();

  // Fails the next `count` requests that `matches` (all when empty) with `fault`; a negative
  // count never runs out. Rules are tried in the order they were added.
  void failNext(LoopbackFault fault, int count = 1, LoopbackMatcher matches = {});
  void setFaultChooser(LoopbackFaultChooser chooser);
  void clearFaults();

  // Installs the check of the bearer token that every routed request passes before its service
  // sees it (the auth service installs one): an answer refuses the request with it, nothing lets
  // it through. Requests pass unchecked when none is installed.
  void setTokenCheck(std::function<std::optional<LoopbackResponse>(const LoopbackRequest&)> check);

 private:
  struct Rule {
    LoopbackFault fault;
    int remaining;
    LoopbackMatcher matches;
  };
  std::optional<LoopbackFault> chooseFault(const LoopbackRequest& request, std::size_t index);
  LoopbackHandler route(const std::string& path) const;
  void waitFor(std::chrono::milliseconds delay);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;                                        // guarded by mutex_
  std::vector<std::pair<std::string, LoopbackHandler>> mounts_;  // guarded by mutex_
  std::vector<LoopbackRequest> requests_;                        // guarded by mutex_
  std::vector<Rule> rules_;                                      // guarded by mutex_
  LoopbackFaultChooser chooser_;                                 // guarded by mutex_
  std::function<std::optional<LoopbackResponse>(const LoopbackRequest&)>
      tokenCheck_;  // guarded by mutex_
};

// Decodes a query string as the backend's servers do ('+' is a space, %XX a byte, a malformed
// escape is kept as it is), in order.
LoopbackPairs decodeQuery(std::string_view rawQuery);

}  // namespace platform::testing
