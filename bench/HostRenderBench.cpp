// The whole host command that run-widget runs: every family in light and dark to 2x PNGs, from
// the sample snapshot, in a process of its own each time. Reports the wall time (median of the
// repetitions), and per run the peak resident memory, CPU time and page faults of that process.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "VornKit/widget/VornAppGroup.h"
#include "bench/HostProcess.h"
#include "platform/foundation/Files.h"
#include "testing/TemporaryDirectory.h"

namespace {

using bench::runHost;
using bench::seconds;
using platform::testing::TemporaryDirectory;

void BM_HostRendersEveryFamilyInBothSchemes(benchmark::State& state) {
  const TemporaryDirectory root;
  const auto container = root.path() / std::string(vorn::VornAppGroup::current);
  std::filesystem::create_directories(container);
  platform::writeFileAtomically(container / "widget_snapshot.json",
                                platform::readFile(std::filesystem::path(VORN_SOURCE_DIR) /
                                                   "resources/sample/widget_snapshot.json"));
  const auto arguments = bench::renderArguments(root.path(), "all", "all");
  double peakMB = 0, userMs = 0, systemMs = 0, faults = 0;
  for (auto _ : state) {
    rusage usage{};
    const auto start = std::chrono::steady_clock::now();
    const bool ran = runHost(arguments, usage);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!ran) {
      state.SkipWithError("the host did not render");
      break;
    }
    peakMB += static_cast<double>(usage.ru_maxrss) / 1024;  // ru_maxrss is in KiB
    userMs += seconds(usage.ru_utime) * 1000;
    systemMs += seconds(usage.ru_stime) * 1000;
    faults += static_cast<double>(usage.ru_minflt + usage.ru_majflt);
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["peak_MB"] = peakMB / runs;
  state.counters["user_ms"] = userMs / runs;
  state.counters["sys_ms"] = systemMs / runs;
  state.counters["faults"] = faults / runs;
}
// One run per repetition, so that the median is of whole runs; other programs on the machine
// show up in the spread, so read the median.
BENCHMARK(BM_HostRendersEveryFamilyInBothSchemes)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
