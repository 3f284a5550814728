#pragma once

#include <gst/gst.h>

namespace platform::audio {

// A bus message is built on one of GStreamer's streaming threads and reaches ours through the
// bus's queue, whose order ThreadSanitizer cannot see. `handMessagesOver(bus)` marks each message
// as handed over when it is posted, on the posting thread (the bus's sync handler, so nothing else
// may set one); whoever reads a message from that bus first passes it through `takeOver`.
void handMessagesOver(GstBus* bus);
GstMessage* takeOver(GstMessage* message);  // the same message, or null

}  // namespace platform::audio
