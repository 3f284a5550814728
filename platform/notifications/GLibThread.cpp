#include "platform/notifications/GLibThread.h"

#include "platform/concurrency/HandOff.h"

#include <glib.h>

namespace platform::notifications {

GLibThread::GLibThread() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    // Work handed over while the loop was stopping still runs, so no caller waits forever.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
  });
}

GLibThread::~GLibThread() {
  invoke([this] { g_main_loop_quit(loop_); });
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void GLibThread::invoke(std::function<void()> work) {
  auto* handed = new std::function<void()>(std::move(work));
  // An idle source, not g_main_context_invoke: that one runs the work on the calling thread
  // whenever the context happens to be free, and these calls must all run here, in order.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        takingOver(data);
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      handed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  handingOver(handed);
  g_source_attach(source, context_);
  g_source_unref(source);
}

}  // namespace platform::notifications
