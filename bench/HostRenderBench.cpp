// The whole host command that run-widget runs: every family in light and dark to 2x PNGs, from
// the sample snapshot, in a process of its own each time. Reports the wall time (median of the
// repetitions), and per run the peak resident memory, CPU time and page faults of that process.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "VornKit/widget/VornAppGroup.h"
#include "platform/foundation/Files.h"

namespace {

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vorn-host-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs the host once with its output thrown away; false when it could not run or failed.
bool runHost(const std::vector<std::string>& arguments, rusage& usage) {
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (::wait4(pid, &status, 0, &usage) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_HostRendersEveryFamilyInBothSchemes(benchmark::State& state) {
  const TemporaryFolder root;
  const auto container = root.path() / std::string(vorn::VornAppGroup::current);
  std::filesystem::create_directories(container);
  platform::writeFileAtomically(container / "widget_snapshot.json",
                                platform::readFile(std::filesystem::path(VORN_SOURCE_DIR) /
                                                   "resources/sample/widget_snapshot.json"));
  // The sample was generated at 09:30 on 2025-03-18 in Shanghai; the host asks an hour later.
  const std::vector<std::string> arguments = {VORN_HOST_PROGRAM,
                                              "render",
                                              "--container-root",
                                              root.path().string(),
                                              "--family",
                                              "all",
                                              "--scheme",
                                              "all",
                                              "--format",
                                              "png",
                                              "--out-dir",
                                              (root.path() / "out").string(),
                                              "--now",
                                              "2025-03-18T10:30:00+08:00",
                                              "--time-zone",
                                              "Asia/Shanghai"};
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
