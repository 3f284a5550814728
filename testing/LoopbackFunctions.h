#pragma once

// The loopback backend's edge functions, "/functions/v1/<name>": each function answers as the
// test scripts it, any method. An unscripted function answers 404 as the platform does for a
// function that does not exist; a request without the publishable key in "Apikey" gets 401.

#include "testing/LoopbackBackend.h"

#include <functional>
#include <memory>
#include <string>

namespace platform::testing {

struct LoopbackFunctionAnswer {
  int status = 200;
  std::string body;
  // Sends "x-relay-error: true", as the relay in front of the functions does when it fails.
  bool relayError = false;
};

class LoopbackFunctions {
 public:
  explicit LoopbackFunctions(LoopbackBackend& backend);

  // Every later call of `name` gets `answer`.
  void answer(std::string name, LoopbackFunctionAnswer answer);
  // Every later call of `name` gets what `script` makes of the request; runs on the server's
  // threads.
  void answerWith(std::string name,
                  std::function<LoopbackFunctionAnswer(const LoopbackRequest&)> script);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform::testing
