#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "VornKit/services/AudioCacheTrim.h"
#include "VornKit/services/LocalAudioCache.h"
#include "platform/foundation/Files.h"

namespace {

namespace fs = std::filesystem;
constexpr int fileCount = 10000;
constexpr std::uintmax_t fileSize = 40 * 1024;  // a word's audio, about

// A folder of 10,000 sparse audio files, each dated by its number in a shuffled order.
class CacheFolder {
 public:
  CacheFolder() {
    std::string pattern = (fs::temp_directory_path() / "vorn-audio-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    std::mt19937_64 random(7);
    for (int i = 0; i < fileCount; ++i) dates_.push_back(platform::Date{1000.0 + i});
    std::shuffle(dates_.begin(), dates_.end(), random);
    for (int i = 0; i < fileCount; ++i) create(i);
  }
  ~CacheFolder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  const fs::path& root() const { return root_; }
  // Puts back every file a trim removed.
  void refill() {
    for (int i = 0; i < fileCount; ++i) {
      if (!fs::exists(path(i))) create(i);
    }
  }

 private:
  fs::path path(int i) const { return root_ / (std::to_string(i) + ".mp3"); }
  void create(int i) {
    { std::ofstream(path(i)).put('x'); }
    fs::resize_file(path(i), fileSize);
    platform::setModificationDate(path(i), dates_[static_cast<std::size_t>(i)]);
  }

  fs::path root_;
  std::vector<platform::Date> dates_;
};

// The check after every download: one listing of 10,000 files, all within the limit.
// It runs after every download, so it should stay small against the download itself.
void BM_TrimTenThousandFilesWithinTheLimit(benchmark::State& state) {
  CacheFolder folder;
  for (auto _ : state) {
    vorn::trimDirectory(folder.root(), vorn::LocalAudioCache::sizeLimitBytes);
  }
  state.counters["files"] = fileCount;
}
BENCHMARK(BM_TrimTenThousandFilesWithinTheLimit)->Unit(benchmark::kMillisecond);

// A pass that removes the older half of 10,000 files.
void BM_TrimTenThousandFilesRemovingHalf(benchmark::State& state) {
  CacheFolder folder;
  const auto limit = static_cast<std::int64_t>(fileSize) * fileCount / 2;
  for (auto _ : state) {
    vorn::trimDirectory(folder.root(), limit);
    state.PauseTiming();
    folder.refill();
    state.ResumeTiming();
  }
  state.counters["removed"] = fileCount / 2;
}
BENCHMARK(BM_TrimTenThousandFilesRemovingHalf)->Unit(benchmark::kMillisecond);

// The plan alone, without the file system.
void BM_PlanTrimTenThousandEntries(benchmark::State& state) {
  std::mt19937_64 random(7);
  std::vector<vorn::TrimEntry> entries;
  for (int i = 0; i < fileCount; ++i) {
    entries.push_back({std::to_string(i) + ".mp3", static_cast<std::int64_t>(fileSize),
                       platform::Date{static_cast<double>(random() % 100000)}});
  }
  const auto limit = static_cast<std::int64_t>(fileSize) * fileCount / 2;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vorn::planTrim(entries, limit));
  }
}
BENCHMARK(BM_PlanTrimTenThousandEntries)->Unit(benchmark::kMicrosecond);

}  // namespace
