#pragma once

// Work handed to another thread through a library that ThreadSanitizer cannot see into (GLib
// orders its sources and queues under futex locks, GStreamer its bus under atomics): the giver
// calls `handingOver(token)` before the library takes the work, the taker `takingOver(token)`
// before it touches it, with the same token (the handed object's address). The sanitiser then
// orders everything the giver did before the hand-off before what the taker does after it, as
// the library really does; a race of the work with anything else stays visible. Nothing in
// other builds.

#if defined(__SANITIZE_THREAD__)
#define VORN_TSAN_HAND_OFFS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORN_TSAN_HAND_OFFS 1
#endif
#endif

#ifdef VORN_TSAN_HAND_OFFS
#include <sanitizer/tsan_interface.h>
#endif

namespace platform {

inline void handingOver([[maybe_unused]] const void* token) {
#ifdef VORN_TSAN_HAND_OFFS
  __tsan_release(const_cast<void*>(token));
#endif
}

inline void takingOver([[maybe_unused]] const void* token) {
#ifdef VORN_TSAN_HAND_OFFS
  __tsan_acquire(const_cast<void*>(token));
#endif
}

}  // namespace platform
