#pragma once

// Included by one file of each test program that fetches over HTTP through GStreamer.
//
// Fetching loads GIO's modules, and one block GLib allocates while a library is being loaded is
// left unreachable for the rest of the process; it is GLib's, not a leak of ours. GLib is built
// without frame pointers, so only the slow unwinder sees that the block comes from there.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT: the sanitizer's hook
  return "leak:_dl_init\n";
}
extern "C" const char* __asan_default_options() {  // NOLINT: the sanitizer's hook
  return "fast_unwind_on_malloc=0";
}
