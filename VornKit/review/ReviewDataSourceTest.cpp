#include "VornKit/review/ReviewDataSource.h"

#include "platform/concurrency/MainActor.h"
#include "testing/RunToCompletion.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// A conformer with a backend and no queue of its own: only the six required operations.
class QueuelessDataSource final : public ReviewDataSource {
 public:
  platform::Task<std::vector<WordProgress>> dueWords(platform::Date, std::int64_t) override {
    co_return std::vector<WordProgress>{};
  }
  platform::Task<std::vector<Word>> listWords() override { co_return std::vector<Word>{}; }
  platform::Task<std::optional<UserSettings>> loadSettings() override { co_return std::nullopt; }
  platform::Task<std::optional<platform::Uuid>> currentUserId() override { co_return std::nullopt; }
  platform::Task<void> saveProgress(platform::Uuid, platform::Uuid, WordProgressUpdate) override {
    co_return;
  }
  platform::Task<void> insertReview(ReviewInsert, platform::Uuid) override { co_return; }
};

platform::Task<std::int64_t> countAfterFlush(ReviewDataSource& source) {
  co_await source.flushPending();
  co_return co_await source.pendingSyncCount();
}

TEST(ReviewDataSourceTest, AConformerWithoutAQueueReportsNothingPendingAndFlushesAtOnce) {
  QueuelessDataSource source;
  EXPECT_EQ(platform::testing::runToCompletion(countAfterFlush(source)), 0);
}

}  // namespace
}  // namespace vorn
