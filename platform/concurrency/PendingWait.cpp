#include "platform/concurrency/PendingWait.h"

#include <map>
#include <mutex>
#include <utility>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

struct Noted {
  std::string what;
  Clock::time_point since;
};

struct Registry {
  std::mutex mutex;
  std::uint64_t next = 0;
  std::map<std::uint64_t, Noted> waits;  // by id, so in the order they began
};

Registry& registry() {
  // Never destroyed: a task may still end a wait while the process exits.
  static auto* instance = new Registry;
  return *instance;
}

}  // namespace

PendingWait::PendingWait(std::string what) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  id_ = r.next++;
  r.waits.emplace(id_, Noted{std::move(what), Clock::now()});
}

PendingWait::~PendingWait() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.waits.erase(id_);
}

std::vector<std::string> PendingWait::all() {
  auto& r = registry();
  const auto now = Clock::now();
  std::vector<std::string> lines;
  std::lock_guard lock(r.mutex);
  for (const auto& [id, noted] : r.waits) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - noted.since);
    lines.push_back(noted.what + " (for " + std::to_string(ms.count()) + " ms)");
  }
  return lines;
}

}  // namespace platform
