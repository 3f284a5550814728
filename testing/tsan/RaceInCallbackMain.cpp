// A program whose callback on a GLib main-loop thread writes a plain variable that the main
// thread writes too, as our notification and audio code are called back on such threads:
//   vorn-tsan-race main-loop|bus-watch racing|ordered
// main-loop: the work is handed to a GLibThread, as the notification layer hands its work.
// bus-watch: a message is posted on a bus watched on the GStreamer loop, as the players watch.
// racing: the main thread writes after the hand-off, unordered with the callback's write.
// ordered: it writes before the hand-off instead, so only the hand-off itself could be reported.

#include "platform/audio/BusHandOff.h"
#include "platform/audio/GStreamerLoop.h"
#include "platform/notifications/GLibThread.h"

#include <gst/gst.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

int shared = 0;  // deliberately plain

std::mutex doneMutex;
std::condition_variable doneChanged;
bool done = false;

void writeInCallback() {
  shared = 1;
  std::lock_guard lock(doneMutex);
  done = true;
  doneChanged.notify_all();
}

void waitForCallback() {
  std::unique_lock lock(doneMutex);
  doneChanged.wait(lock, [] { return done; });
}

void onMainLoop(bool racing) {
  platform::notifications::GLibThread thread;
  if (!racing) shared = 2;
  thread.invoke(writeInCallback);
  if (racing) shared = 2;
  waitForCallback();
}

void onBusWatch(bool racing) {
  auto& loop = platform::audio::GStreamerLoop::shared();
  GstBus* bus = gst_bus_new();
  platform::audio::handMessagesOver(bus);
  GSource* watch = gst_bus_create_watch(bus);
  g_source_set_callback(watch,
                        G_SOURCE_FUNC(+[](GstBus*, GstMessage* message, gpointer) -> gboolean {
                          platform::audio::takeOver(message);
                          writeInCallback();
                          return G_SOURCE_REMOVE;
                        }),
                        nullptr, nullptr);
  g_source_attach(watch, loop.context());
  if (!racing) shared = 2;
  gst_bus_post(bus, gst_message_new_application(nullptr, gst_structure_new_empty("vorn-race")));
  if (racing) shared = 2;
  waitForCallback();
  g_source_destroy(watch);
  g_source_unref(watch);
  gst_object_unref(bus);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string where = argc == 3 ? argv[1] : "";
  const std::string how = argc == 3 ? argv[2] : "";
  if ((where != "main-loop" && where != "bus-watch") || (how != "racing" && how != "ordered")) {
    std::fprintf(stderr, "usage: vorn-tsan-race main-loop|bus-watch racing|ordered\n");
    return 2;
  }
  if (where == "main-loop") {
    onMainLoop(how == "racing");
  } else {
    onBusWatch(how == "racing");
  }
  std::printf("%d\n", shared);
  return 0;
}
