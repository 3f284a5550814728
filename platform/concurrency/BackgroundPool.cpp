#include "platform/concurrency/BackgroundPool.h"

#include "platform/foundation/Diagnostics.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

namespace platform {
namespace {

std::atomic<boost::asio::thread_pool*> createdPool{nullptr};

// Lets the pool's work run out, then ends its threads; once per process, from the first thread
// that gets here at exit. A pool thread never waits for itself (an exit called from a task).
void drainAtExit() {
  boost::asio::thread_pool* pool = createdPool.load();
  if (!pool || pool->get_executor().running_in_this_thread()) return;
  static std::once_flag once;
  std::call_once(once, [pool] {
    // join() without a stop returns once no work is left; stop() ends it early, after the
    // handlers that are running. Joined on a thread of its own so that the wait has a limit.
    std::promise<void> joined;
    auto done = joined.get_future();
    std::thread joiner([pool, &joined] {
      pool->join();
      joined.set_value();
    });
    if (done.wait_for(BackgroundPool::exitDrainLimit) == std::future_status::timeout) {
      diagnostic("BackgroundPool: work still running at exit is left undone");
      pool->stop();
    }
    joiner.join();
  });
}

// The main thread's thread-local objects are destroyed when `main` returns (or `exit` is called
// there) and before any object of static storage: the one moment at which every object the
// pool's work may use is still alive. Made during static initialisation, on the main thread.
// Its constructor is not trivial so that reading `thread` below has to construct it (and so
// register its destructor); a mere mention of the variable may be compiled away.
struct DrainWhenMainThreadEnds {
  DrainWhenMainThreadEnds() : thread(std::this_thread::get_id()) {}
  ~DrainWhenMainThreadEnds() { drainAtExit(); }
  const std::thread::id thread;
};
thread_local DrainWhenMainThreadEnds drainWhenMainThreadEnds;
[[maybe_unused]] const bool drainInstalled = drainWhenMainThreadEnds.thread != std::thread::id();

}  // namespace

boost::asio::thread_pool& BackgroundPool::pool() {
  static auto* pool = [] {
    // At least two threads, so that an actor waiting on another actor never starves the pool.
    // Never destroyed: after the drain nothing of the pool may run or be destroyed any more.
    auto* created = new boost::asio::thread_pool(std::max(2u, std::thread::hardware_concurrency()));
    createdPool.store(created);
    // For an exit from another thread than the main one, whose thread-locals are not destroyed.
    std::atexit(drainAtExit);
    return created;
  }();
  return *pool;
}

Executor BackgroundPool::executor() { return pool().get_executor(); }

}  // namespace platform
