// Two processes of the app on one user's folder, as a second window or a second launch makes
// them: both save progress and answer cards at the same time, offline or flushing as they go,
// and then both flush at once. Every returned answer must stay queued until it is stored, be
// stored exactly once, and each word's backend row must be as new as its newest returned save.

#include "VornKit/offline/OfflineWriterFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vorn {
namespace {

using namespace vorn::testing;

#ifdef VORN_SANITIZED
constexpr long kSteps = 30;  // a sanitized child's file writes cost several times more
#else
constexpr long kSteps = 100;
#endif

struct TwoWritersCase {
  const char* name;
  long flushEvery;  // steps between a writer's flushes while it rates; 0: it rates offline
};

void PrintTo(const TwoWritersCase& c, std::ostream* out) { *out << c.name; }

class OfflineTwoProcessTest : public ::testing::TestWithParam<TwoWritersCase>,
                              protected OfflineWriterFixture {
 protected:
  // Takes a writer's lines up to and including `last`.
  void readUntil(WriterProcess& writer, const std::string& last) {
    for (;;) {
      const auto line = writer.line();
      ASSERT_TRUE(line) << "the writer ended or stalled before \"" << last << "\"";
      if (*line == last) return;
      EXPECT_TRUE(take(*line)) << "unexpected line " << *line;
    }
  }
};

TEST_P(OfflineTwoProcessTest, EveryAnswerIsQueuedThenStoredOnceAndNoSaveIsUndone) {
  std::vector<std::unique_ptr<WriterProcess>> writers;
  for (long run = 0; run < 2; ++run) {
    writers.push_back(std::make_unique<WriterProcess>(writerArguments(
        run * kStepsPerRun,
        {"--steps", std::to_string(kSteps), std::to_string(GetParam().flushEvery)})));
  }
  for (auto& writer : writers) readUntil(*writer, "rated");
  ASSERT_EQ(answered.size(), 2u * kSteps);
  expectNothingReturnedLost(queued());
  for (const auto& [input, count] : storedAnswers()) EXPECT_EQ(count, 1) << input;

  for (auto& writer : writers) writer->proceed();
  for (auto& writer : writers) {
    readUntil(*writer, "flushed");
    EXPECT_EQ(writer->wait(), 0);
  }
  const QueuedWrites left = queued();
  EXPECT_TRUE(left.progress.empty());
  EXPECT_TRUE(left.reviews.empty());
  expectNothingReturnedLost(left);
  const auto stored = storedAnswers();
  EXPECT_EQ(stored.size(), answered.size());
  for (const auto& [input, count] : stored) EXPECT_EQ(count, 1) << input << " stored twice";
}

INSTANTIATE_TEST_SUITE_P(Writers, OfflineTwoProcessTest,
                         ::testing::Values(TwoWritersCase{"RatingOfflineThenFlushingTogether", 0},
                                           TwoWritersCase{"RatingAndFlushingAtOnce", 4}),
                         [](const ::testing::TestParamInfo<TwoWritersCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace vorn
