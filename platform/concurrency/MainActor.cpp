#include "platform/concurrency/MainActor.h"

#include "platform/foundation/Diagnostics.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace platform {
namespace {

// Captured during static initialisation, which runs on the thread that starts the process.
std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};

}  // namespace

boost::asio::io_context& MainActor::context() {
  // Never destroyed: tasks and timers may still refer to it while the process exits.
  static auto* context = new boost::asio::io_context(1);
  return *context;
}

Executor MainActor::executor() { return context().get_executor(); }

bool MainActor::isCurrent() {
  return context().get_executor().running_in_this_thread() ||
         std::this_thread::get_id() == mainThread.load();
}

void MainActor::adoptCurrentThread() { mainThread.store(std::this_thread::get_id()); }

#ifndef NDEBUG
void assertOnMainActor(const char* caller) {
  if (!MainActor::isCurrent()) {
    diagnostic(std::string(caller) + " must be called on the main actor");
    std::abort();
  }
}
#endif

}  // namespace platform
