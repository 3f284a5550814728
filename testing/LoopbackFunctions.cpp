#include "testing/LoopbackFunctions.h"

#include <map>
#include <mutex>

namespace platform::testing {

struct LoopbackFunctions::State {
  std::mutex mutex;
  std::map<std::string, std::function<LoopbackFunctionAnswer(const LoopbackRequest&)>>
      scripts;  // guarded by mutex

  LoopbackResponse handle(const LoopbackRequest& request) {
    if (request.header("Apikey") != LoopbackBackend::publishableKey) {
      return {401, {}, R"({"message":"Invalid API key"})"};
    }
    constexpr std::string_view prefix = "/functions/v1/";
    const std::string name =
        request.path.size() > prefix.size() ? request.path.substr(prefix.size()) : "";
    std::function<LoopbackFunctionAnswer(const LoopbackRequest&)> script;
    {
      std::lock_guard lock(mutex);
      if (const auto found = scripts.find(name); found != scripts.end()) script = found->second;
    }
    if (!script)
      return {404, {}, R"({"code":"NOT_FOUND","message":"Requested function was not found"})"};
    const auto answer = script(request);
    LoopbackResponse response{answer.status, {}, answer.body};
    if (answer.relayError) response.headers.emplace_back("x-relay-error", "true");
    return response;
  }
};

LoopbackFunctions::LoopbackFunctions(LoopbackBackend& backend) : state_(std::make_shared<State>()) {
  backend.mount("/functions/v1", [state = state_](const LoopbackRequest& request) {
    return state->handle(request);
  });
}

void LoopbackFunctions::answer(std::string name, LoopbackFunctionAnswer answer) {
  answerWith(std::move(name),
             [answer = std::move(answer)](const LoopbackRequest&) { return answer; });
}

void LoopbackFunctions::answerWith(
    std::string name, std::function<LoopbackFunctionAnswer(const LoopbackRequest&)> script) {
  std::lock_guard lock(state_->mutex);
  state_->scripts[std::move(name)] = std::move(script);
}

}  // namespace platform::testing
