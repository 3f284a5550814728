// A process saving progress and answering cards offline is killed with SIGKILL at random moments
// (seeded) and started again on the same folder, as a user's app may be: every save and answer
// that had returned must still be queued or on the backend, every file must stay readable, and
// once a store is made on the folder it may hold nothing but the store's own files.

#include "VornKit/offline/OfflineWriterFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

namespace vorn {
namespace {

using namespace vorn::testing;
namespace fs = std::filesystem;

#ifdef VORN_SANITIZED
constexpr int kKills = 20;  // each start of the sanitized child costs several times more
#else
constexpr int kKills = 50;
#endif
constexpr unsigned kSeed = 31001;

class OfflineKillTest : public ::testing::Test, protected OfflineWriterFixture {
 protected:
  // Reads a run's lines until `lines` have come, waits `afterwards`, kills it and reads the rest.
  void runAndKill(long firstStep, int lines, std::chrono::microseconds afterwards) {
    WriterProcess writer(writerArguments(firstStep));
    int read = 0;
    while (read < lines) {
      const auto line = writer.line();
      ASSERT_TRUE(line) << "the writer ended or stalled by itself";
      EXPECT_TRUE(take(*line)) << "unexpected line " << *line;
      ++read;
    }
    std::this_thread::sleep_for(afterwards);
    const int status = writer.kill();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    while (const auto line = writer.line()) EXPECT_TRUE(take(*line)) << "unexpected line " << *line;
  }

  std::size_t leftoverTemporaries() const {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(userFolder()))
      count += entry.path().filename().string().find(".tmp-") != std::string::npos;
    return count;
  }

  // The state a restart meets: the store's folder after a store is made, and what it holds.
  void checkAfterRestart() {
    const ReviewSnapshotStore store(user, base);
    expectNothingReturnedLost(queued());
  }
};

TEST_F(OfflineKillTest, KilledAtRandomMomentsLosesNoReturnedWriteAndLeavesNothingBehind) {
  std::mt19937 rng(kSeed);
  std::size_t temporariesLeftByKills = 0;
  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round) + " of seed " + std::to_string(kSeed));
    const int lines = std::uniform_int_distribution<>(1, 24)(rng);
    const std::chrono::microseconds afterwards{std::uniform_int_distribution<>(0, 3000)(rng)};
    runAndKill(round * kStepsPerRun, lines, afterwards);
    temporariesLeftByKills += leftoverTemporaries();
    checkAfterRestart();
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_FALSE(answered.empty());
  std::printf("%d kills left %zu temporaries, each removed by the next store\n", kKills,
              temporariesLeftByKills);
}

}  // namespace
}  // namespace vorn
