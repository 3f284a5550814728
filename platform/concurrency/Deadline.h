#pragma once

// A limit on a task that must not outlast it: the task runs on the caller's executor, and when
// the limit passes first it is cancelled and awaited until it has unwound.

#include "platform/concurrency/Task.h"

#include <chrono>

namespace platform {

// Runs `task` and gives true once it has finished, or false when `limit` passed first (the task
// was then cancelled: its waits that honour cancellation end at once, and its failure from that
// is dropped). A failure of the task's own passes through. The caller's executor must be serial
// (an actor's strand or the main actor), as every task's is; the limit goes by the current
// sleeper.
Task<bool> finishesWithin(Task<void> task, std::chrono::steady_clock::duration limit);

}  // namespace platform
