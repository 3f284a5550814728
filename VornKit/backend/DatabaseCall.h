#pragma once

#include "VornKit/model/VornError.h"
#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/Task.h"

#include <exception>
#include <type_traits>
#include <utility>

namespace vorn {

// Awaits `body` and throws any failure as VornError::databaseError carrying it; a cancellation
// of the awaiting task passes unchanged, so a cancelled task ends quietly.
template <class T>
platform::Task<T> databaseCall(platform::Task<T> body) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(body);
    } else {
      co_return co_await std::move(body);
    }
  } catch (const platform::CancellationError&) {
    throw;
  } catch (...) {
    throw VornError::databaseError(std::current_exception());
  }
}

}  // namespace vorn
