#pragma once

// The shared background pool on which actors' strands and detached tasks run.

#include "platform/concurrency/Task.h"

#include <boost/asio/thread_pool.hpp>

namespace platform {

class BackgroundPool {
 public:
  static boost::asio::thread_pool& pool();
  static Executor executor();
};

}  // namespace platform
