#include "testing/LoopbackBackend.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace platform::testing {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decodeComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Shuts the server side of the connection from `remotePort` (every connection when 0):
// cpp-httplib does not hand its sockets to handlers, so they are found among the process's open
// descriptors (listed in /proc/self/fd, which is far quicker than probing every possible one).
void closeConnectionFrom(int localPort, int remotePort) {
  std::vector<int> descriptors;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string name = entry.path().filename().string();
    int fd = 0;
    if (std::from_chars(name.data(), name.data() + name.size(), fd).ec == std::errc{})
      descriptors.push_back(fd);
  }
  if (error) {  // no /proc: probe them all
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const int highest = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 65536));
    descriptors.clear();
    for (int fd = 0; fd < highest; ++fd) descriptors.push_back(fd);
  }
  for (const int fd : descriptors) {
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t localLength = sizeof local;
    socklen_t peerLength = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        local.sin_family != AF_INET)
      continue;
    if (ntohs(local.sin_port) != localPort) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) continue;
    if (remotePort == 0 || ntohs(peer.sin_port) == remotePort) {
      shutdown(fd, SHUT_RDWR);
      if (remotePort != 0) return;
    }
  }
}

std::optional<std::string> findValue(const LoopbackPairs& pairs, std::string_view name,
                                     bool ignoreCase) {
  for (const auto& [key, value] : pairs) {
    if (ignoreCase ? equalsIgnoringCase(key, name) : key == name) return value;
  }
  return std::nullopt;
}

}  // namespace

LoopbackPairs decodeQuery(std::string_view rawQuery) {
  LoopbackPairs items;
  while (!rawQuery.empty()) {
    const auto end = rawQuery.find('&');
    const auto item = rawQuery.substr(0, end);
    if (!item.empty()) {
      const auto equals = item.find('=');
      items.emplace_back(decodeComponent(item.substr(0, equals)),
                         equals == std::string_view::npos
                             ? std::string()
                             : decodeComponent(item.substr(equals + 1)));
    }
    if (end == std::string_view::npos) break;
    rawQuery.remove_prefix(end + 1);
  }
  return items;
}

std::optional<std::string> LoopbackRequest::header(std::string_view name) const {
  return findValue(headers, name, true);
}

std::optional<std::string> LoopbackRequest::queryValue(std::string_view name) const {
  return findValue(query, name, false);
}

LoopbackFault LoopbackFault::errorStatus(int status, std::string body) {
  return {Kind::errorStatus, status, std::move(body), {}};
}
LoopbackFault LoopbackFault::delayed(std::chrono::milliseconds delay) {
  return {Kind::delay, 0, {}, delay};
}
LoopbackFault LoopbackFault::dropBeforeHandling() { return {Kind::dropBeforeHandling, 0, {}, {}}; }
LoopbackFault LoopbackFault::dropAfterHandling() { return {Kind::dropAfterHandling, 0, {}, {}}; }
LoopbackFault LoopbackFault::truncatedBody() { return {Kind::truncatedBody, 0, {}, {}}; }

LoopbackBackend::LoopbackBackend() : server_(std::make_unique<httplib::Server>()) {
  auto& server = *server_;
  server.set_keep_alive_max_count(1'000'000);
  // Headers and body go out in separate writes; with Nagle's rule the body would wait for the
  // client's delayed acknowledgement (40 ms on Linux).
  server.set_tcp_nodelay(true);
  // A thread per connection: enough for every connection a test's client keeps open.
  server.new_task_queue = [] { return new httplib::ThreadPool(64); };
  const auto handler = [this](const httplib::Request& in, httplib::Response& out) {
    LoopbackRequest request;
    request.method = in.method;
    request.path = in.path;
    const auto question = in.target.find('?');
    request.rawPath = in.target.substr(0, question);
    if (question != std::string::npos) request.rawQuery = in.target.substr(question + 1);
    request.query = decodeQuery(request.rawQuery);
    for (const auto& [name, value] : in.headers) request.headers.emplace_back(name, value);
    request.body = in.body;
    request.remotePort = in.remote_port;
    std::size_t index = 0;
    {
      std::lock_guard lock(mutex_);
      index = requests_.size();
      requests_.push_back(request);
    }
    const auto fault = chooseFault(request, index);
    using Kind = LoopbackFault::Kind;
    if (fault && fault->kind == Kind::errorStatus) {
      out.status = fault->status;
      out.set_content(fault->body, "application/json; charset=utf-8");
      return;
    }
    if (fault && fault->kind == Kind::dropBeforeHandling) {
      closeConnectionFrom(port_, request.remotePort);
      return;
    }
    if (fault && fault->kind == Kind::delay) waitFor(fault->delay);
    const auto routed = route(request.path);
    std::optional<LoopbackResponse> refused;
    if (routed) {
      std::unique_lock lock(mutex_);
      auto check = tokenCheck_;
      lock.unlock();
      if (check) refused = check(request);
    }
    LoopbackResponse response = refused  ? std::move(*refused)
                                : routed ? routed(request)
                                         : LoopbackResponse{404, {}, R"({"message":"no route"})"};
    out.status = response.status;
    for (const auto& [name, value] : response.headers) out.set_header(name, value);
    if (fault && (fault->kind == Kind::dropAfterHandling || fault->kind == Kind::truncatedBody)) {
      const std::size_t announced = std::max<std::size_t>(response.body.size(), 2);
      const std::size_t sent = fault->kind == Kind::truncatedBody ? response.body.size() / 2 : 0;
      out.set_content_provider(
          announced, response.contentType,
          [body = response.body, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset < sent) sink.write(body.data() + offset, sent - offset);
            return false;
          });
      return;
    }
    // An answer that has no content by its status carries none: a client skips the bytes of a
    // 304's body unread, and they would then be taken for the start of the next answer on the
    // connection, which fails at once while the server still works on its request.
    if (response.status != 204 && response.status != 304)
      out.set_content(response.body, response.contentType);
  };
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Patch(".*", handler);
  server.Delete(".*", handler);
  server.Options(".*", handler);
  port_ = server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("LoopbackBackend: cannot bind 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server.is_running()) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("LoopbackBackend: the server did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

LoopbackBackend::~LoopbackBackend() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  server_->stop();
  // Kept-alive connections would hold their threads (and so the join) until they time out.
  closeConnectionFrom(port_, 0);
  thread_.join();
}

std::string LoopbackBackend::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LoopbackBackend::mount(std::string prefix, LoopbackHandler handler) {
  std::lock_guard lock(mutex_);
  mounts_.emplace_back(std::move(prefix), std::move(handler));
}

LoopbackHandler LoopbackBackend::route(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const std::pair<std::string, LoopbackHandler>* best = nullptr;
  for (const auto& mount : mounts_) {
    const auto& prefix = mount.first;
    const bool under = path == prefix || (path.starts_with(prefix) && path[prefix.size()] == '/');
    if (under && (!best || prefix.size() > best->first.size())) best = &mount;
  }
  return best ? best->second : LoopbackHandler{};
}

std::vector<LoopbackRequest> LoopbackBackend::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t LoopbackBackend::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

void LoopbackBackend::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void LoopbackBackend::failNext(LoopbackFault fault, int count, LoopbackMatcher matches) {
  std::lock_guard lock(mutex_);
  rules_.push_back({std::move(fault), count, std::move(matches)});
}

void LoopbackBackend::setFaultChooser(LoopbackFaultChooser chooser) {
  std::lock_guard lock(mutex_);
  chooser_ = std::move(chooser);
}

void LoopbackBackend::clearFaults() {
  std::lock_guard lock(mutex_);
  rules_.clear();
  chooser_ = nullptr;
}

std::optional<LoopbackFault> LoopbackBackend::chooseFault(const LoopbackRequest& request,
                                                          std::size_t index) {
  std::lock_guard lock(mutex_);
  if (chooser_) {
    if (auto fault = chooser_(request, index)) return fault;
  }
  for (auto& rule : rules_) {
    if (rule.remaining == 0 || (rule.matches && !rule.matches(request))) continue;
    if (rule.remaining > 0) --rule.remaining;
    return rule.fault;
  }
  return std::nullopt;
}

void LoopbackBackend::setTokenCheck(
    std::function<std::optional<LoopbackResponse>(const LoopbackRequest&)> check) {
  std::lock_guard lock(mutex_);
  tokenCheck_ = std::move(check);
}

void LoopbackBackend::waitFor(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  stopped_.wait_for(lock, delay, [this] { return stopping_; });
}

}  // namespace platform::testing
