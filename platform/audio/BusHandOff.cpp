#include "platform/audio/BusHandOff.h"

#include "platform/concurrency/HandOff.h"

namespace platform::audio {

void handMessagesOver(GstBus* bus) {
  gst_bus_set_sync_handler(
      bus,
      [](GstBus*, GstMessage* message, gpointer) {
        handingOver(message);
        return GST_BUS_PASS;
      },
      nullptr, nullptr);
}

GstMessage* takeOver(GstMessage* message) {
  if (message) {
    takingOver(message);
  }
  return message;
}

}  // namespace platform::audio
