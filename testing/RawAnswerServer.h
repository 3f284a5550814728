#pragma once

// A TCP server on 127.0.0.1 on an ephemeral port that answers every request with the same bytes,
// whatever they are, and closes the connection: for answers no HTTP server would send (a status
// line that is not HTTP, an oversized header). Started by the constructor, stopped by the
// destructor; each connection is read up to the end of the request's header first.

#include <string>
#include <thread>

namespace platform::testing {

class RawAnswerServer {
 public:
  explicit RawAnswerServer(std::string answer);
  ~RawAnswerServer();
  RawAnswerServer(const RawAnswerServer&) = delete;
  RawAnswerServer& operator=(const RawAnswerServer&) = delete;

  // "http://127.0.0.1:<port>"
  std::string url() const;

 private:
  void serve();

  const std::string answer_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace platform::testing
