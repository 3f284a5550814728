#pragma once

// A thread of its own running a GLib main loop, for GDBus: signal subscriptions and exported
// objects made on this thread are dispatched here, and blocking bus calls made here hold up
// nobody else. Work is handed over with `invoke` (any thread) or awaited with `run`.

#include "platform/concurrency/Task.h"

#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace platform::notifications {

class GLibThread {
 public:
  GLibThread();
  // Runs the work already handed over, then stops the loop and joins the thread. Must not be
  // called on the thread itself.
  ~GLibThread();
  GLibThread(const GLibThread&) = delete;
  GLibThread& operator=(const GLibThread&) = delete;

  // Runs `work` on the thread, after the work handed over before it.
  void invoke(std::function<void()> work);

  // Runs `work()` on the thread and resumes the caller on its own executor with the result or
  // the exception. The caller's executor is kept busy meanwhile.
  template <typename F>
  Task<std::invoke_result_t<F&>> run(F work);

  bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  template <typename R, typename F>
  struct Initiation;

  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
};

template <typename R, typename F>
struct GLibThread::Initiation {
  GLibThread* thread;
  F work;

  template <typename Handler>
  void operator()(Handler handler) {
    auto resume = boost::asio::prefer(boost::asio::get_associated_executor(handler),
                                      boost::asio::execution::outstanding_work.tracked);
    // std::function wants a copyable callable; the handler is move-only.
    auto state = std::make_shared<std::pair<F, Handler>>(std::move(work), std::move(handler));
    thread->invoke([state, resume]() mutable {
      std::exception_ptr failure;
      if constexpr (std::is_void_v<R>) {
        try {
          state->first();
        } catch (...) {
          failure = std::current_exception();
        }
        boost::asio::post(resume, [state, failure] { std::move(state->second)(failure); });
      } else {
        R result{};
        try {
          result = state->first();
        } catch (...) {
          failure = std::current_exception();
        }
        boost::asio::post(resume, [state, failure, result = std::move(result)]() mutable {
          std::move(state->second)(failure, std::move(result));
        });
      }
    });
  }
};

template <typename F>
Task<std::invoke_result_t<F&>> GLibThread::run(F work) {
  using R = std::invoke_result_t<F&>;
  using Signature =
      std::conditional_t<std::is_void_v<R>, void(std::exception_ptr), void(std::exception_ptr, R)>;
  // Named, not built inside the co_await: g++ 12 destroys such temporaries twice.
  Initiation<R, F> initiation{this, std::move(work)};
  co_return co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, Signature>(
      std::move(initiation), boost::asio::use_awaitable);
}

}  // namespace platform::notifications
