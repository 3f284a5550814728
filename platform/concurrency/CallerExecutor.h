#pragma once

// The executor a waiting caller resumes on, kept busy from the start of the wait until the
// caller's completion has run there, as Asio keeps an operation's handler executor busy. For the
// async operations we write ourselves (hops, gates, the HTTP client).
//
// Why the busy mark must end there, not on the thread that hands the completion over: an
// io_context (the main actor) stops itself when its last work ends, in two steps, the count
// reaching zero and then the stop. Ended on another thread after the hand-over, the mark can be
// the last work of a main actor that has already run the completion and gone on; the stop then
// lands late, after its runner has given it new work and checked that it is running, and from
// then on it runs nothing: every later completion there waits for ever.

#include "platform/concurrency/Task.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>

#include <utility>

namespace platform {

class CallerExecutor {
 public:
  // Marks `executor` busy from now on. Any thread.
  explicit CallerExecutor(const Executor& executor)
      : tracked_(boost::asio::prefer(executor, boost::asio::execution::outstanding_work.tracked)) {}

  // Runs `fn` on the caller's executor, later; the busy mark ends there once `fn` has run.
  template <typename F>
  void post(F fn) && {
    const auto via = untracked();
    boost::asio::post(via, carrying(std::move(fn)));
  }

  // As post(), but at once when the caller's executor is running on this thread.
  template <typename F>
  void dispatch(F fn) && {
    const auto via = untracked();
    boost::asio::dispatch(via, carrying(std::move(fn)));
  }

 private:
  Executor untracked() const {
    return boost::asio::prefer(tracked_, boost::asio::execution::outstanding_work.untracked);
  }

  // `fn`, holding the busy mark until it is destroyed where it ran.
  template <typename F>
  auto carrying(F fn) {
    return [fn = std::move(fn), busy = std::move(tracked_)]() mutable { std::move(fn)(); };
  }

  Executor tracked_;
};

}  // namespace platform
