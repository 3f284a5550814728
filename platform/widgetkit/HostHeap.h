#pragma once

namespace platform::widgetkit {

// Sets the heap up for a host process that draws a few pictures and ends: see HostHeap.cpp.
void prepareHostHeap();

}  // namespace platform::widgetkit
