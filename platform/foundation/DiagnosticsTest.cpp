#include "platform/foundation/Diagnostics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace platform {
namespace {

using ::testing::ElementsAre;

TEST(DiagnosticsTest, CaptureCollectsLinesInOrderAndNests) {
  DiagnosticCapture outer;
  diagnostic("first");
  {
    DiagnosticCapture inner;
    diagnostic("two\nlines");
    EXPECT_THAT(inner.lines(), ElementsAre("two lines"));
  }
  diagnostic("last");
  EXPECT_THAT(outer.lines(), ElementsAre("first", "last"));
}

TEST(DiagnosticsTest, LinesFromManyThreadsStayWhole) {
  DiagnosticCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 250; ++i) diagnostic("thread " + std::to_string(t));
    });
  }
  for (auto& thread : threads) thread.join();
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1000u);
  for (const auto& line : lines) EXPECT_EQ(line.rfind("thread ", 0), 0u);
}

TEST(DiagnosticsTest, PrintsToStandardOutputWithoutCapture) {
  ::testing::internal::CaptureStdout();
  diagnostic("[Store] 无法写入");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[Store] 无法写入\n");
}

}  // namespace
}  // namespace platform
