// One timeline request as the host makes it in the morning: two reads of a typical snapshot file,
// decoding, the day's status and the entry texts for now and for 21:00.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "VornKit/widget/AppGroupTestContainer.h"
#include "VornWidgetUI/VornedProvider.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Files.h"

namespace {

void BM_TimelineRequest(benchmark::State& state) {
  const vorn::testing::AppGroupTestContainer container;
  std::string sample = platform::readFile(std::filesystem::path(VORN_SOURCE_DIR) /
                                          "resources/sample/widget_snapshot.json");
  container.writeSnapshotFile(sample);
  const platform::ScopedCurrentTimeZone zone("Asia/Shanghai");
  // The sample was generated on the morning of 2025-03-18 in Shanghai; ask an hour later.
  const platform::Date morning = platform::Date::fromUnixTime(1742265000 + 3600);
  platform::SettableClock clock(morning);
  const vorn::VornedProvider provider(vorn::testing::AppGroupTestContainer::groupID, clock);
  const auto context =
      platform::widgetkit::contextFor(platform::widgetkit::WidgetFamily::systemMedium);
  std::size_t entries = 0;
  for (auto _ : state) {
    provider.getTimeline(context,
                         [&](const auto& timeline) { entries += timeline.entries.size(); });
  }
  if (entries != 2 * static_cast<std::size_t>(state.iterations()))
    state.SkipWithError("expected two entries a request");
}
BENCHMARK(BM_TimelineRequest);

}  // namespace
