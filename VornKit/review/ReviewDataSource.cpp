#include "VornKit/review/ReviewDataSource.h"

namespace vorn {

platform::Task<std::int64_t> ReviewDataSource::pendingSyncCount() { co_return 0; }

platform::Task<void> ReviewDataSource::flushPending() { co_return; }

bool ReviewDataSource::refusedForGood(const std::exception_ptr&) const noexcept { return false; }

}  // namespace vorn
