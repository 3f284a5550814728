#include "platform/audio/GStreamerLoop.h"

#include "platform/audio/AudioError.h"

#include <gst/gst.h>

#include <string>
#include <utility>

namespace platform::audio {

GStreamerLoop& GStreamerLoop::shared() {
  // Never destroyed: pipelines may still hand work to it while the process exits.
  static GStreamerLoop* loop = [] {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
      std::string reason = error ? error->message : "unknown reason";
      g_clear_error(&error);
      throw AudioError("GStreamer cannot be initialised: " + reason);
    }
    return new GStreamerLoop();
  }();
  return *loop;
}

GStreamerLoop::GStreamerLoop()
    : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)), thread_([this] {
        g_main_context_push_thread_default(context_);
        g_main_loop_run(loop_);
      }) {}

void GStreamerLoop::invoke(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(work));
  if (drainScheduled_) {
    return;
  }
  drainScheduled_ = true;
  GSource* source = g_idle_source_new();
  g_source_set_callback(source, G_SOURCE_FUNC(&GStreamerLoop::drain), this, nullptr);
  g_source_attach(source, context_);
  g_source_unref(source);
}

int GStreamerLoop::drain(void* self) {
  auto* loop = static_cast<GStreamerLoop*>(self);
  std::vector<std::function<void()>> work;
  {
    std::lock_guard lock(loop->mutex_);
    work.swap(loop->queue_);
    loop->drainScheduled_ = false;
  }
  for (auto& item : work) {
    item();
  }
  return G_SOURCE_REMOVE;
}

}  // namespace platform::audio
