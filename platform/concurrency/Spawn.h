#pragma once

// Tasks that nobody awaits. Both kinds start with a cancellation state of their own (they do
// not inherit the spawner's) and print a failure as one diagnostic line,
// "<label> failed: <description>", instead of losing it; a task that ends by its own
// cancellation prints nothing. Both may be called from any thread.

#include "platform/concurrency/Task.h"
#include "platform/concurrency/TaskHandle.h"

#include <string>

namespace platform {

// Runs `task` on the main actor.
TaskHandle spawnOnMain(Task<void> task, std::string label = "Main-actor task");

// Runs `task` on the shared background pool, on a strand of its own (so it is never run on
// two threads at once, and its cancellation is delivered safely).
TaskHandle spawnDetached(Task<void> task, std::string label = "Detached task");

// Runs `task` on `executor`; the two calls above are this with the main actor or a new strand.
TaskHandle spawnOn(Executor executor, Task<void> task, std::string label);

// The diagnostic text of a failure: `what()` of a std::exception, else "unknown error".
std::string describeFailure(const std::exception_ptr& failure);

}  // namespace platform
