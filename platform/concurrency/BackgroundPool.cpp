#include "platform/concurrency/BackgroundPool.h"

#include <algorithm>
#include <thread>

namespace platform {

boost::asio::thread_pool& BackgroundPool::pool() {
  // At least two threads, so that an actor waiting on another actor never starves the pool.
  static boost::asio::thread_pool pool(std::max(2u, std::thread::hardware_concurrency()));
  return pool;
}

Executor BackgroundPool::executor() { return pool().get_executor(); }

}  // namespace platform
