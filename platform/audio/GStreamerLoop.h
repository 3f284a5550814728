#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace platform::audio {

// The one thread on which the players drive their GStreamer pipelines: a GLib main loop on a
// context of its own, where the pipelines' bus messages arrive too. State changes can wait on
// the streaming threads; doing them here keeps the caller's thread (the main actor) free.
class GStreamerLoop {
 public:
  // Initialises GStreamer and starts the thread on first use. Throws AudioError when GStreamer
  // cannot be initialised. The loop lives for the process.
  static GStreamerLoop& shared();

  // Runs `work` on the loop thread, after the work given before it. Any thread.
  void invoke(std::function<void()> work);
  bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }
  GMainContext* context() const { return context_; }

 private:
  GStreamerLoop();
  static int drain(void* self);

  GMainContext* context_;
  GMainLoop* loop_;
  std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
  bool drainScheduled_ = false;
  std::thread thread_;
};

}  // namespace platform::audio
