// Memory that large JSON documents leave behind on the thread that decoded them: a backend answer
// at the HTTP client's size cap (enriched word rows, and bracket-heavy text that makes the most
// parser entries per byte), and an offline review queue file of 60 MiB read by the store and then
// added to. Not timed: the figures are what stays resident afterwards (kept) and the highest
// resident size meanwhile (peak), in MiB and as multiples of the document's size.

#include "VornKit/model/Word.h"
#include "VornKit/offline/OfflineTestRecords.h"
#include "VornKit/offline/ReviewSnapshotStore.h"
#include "bench/EnrichedWordRow.h"
#include "bench/ResidentMemory.h"
#include "platform/backend/JsonAnswer.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpResponse.h"
#include "testing/TemporaryDirectory.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

double mebibytes(std::size_t bytes) { return static_cast<double>(bytes) / kMiB; }

// A JSON array of `element`s just under `bytes` long.
template <class Element>
std::string arrayOfSize(std::size_t bytes, Element element) {
  std::string text = "[";
  text.reserve(bytes);
  for (int n = 0;; ++n) {
    std::string next = element(n);
    if (text.size() + next.size() + 2 > bytes) break;
    if (n > 0) text += ',';
    text += next;
  }
  text += ']';
  return text;
}

const std::size_t kAnswerCap = platform::http::HttpClientOptions{}.maxResponseBytes;

void BM_MemoryAfterAnswerAtTheCap(benchmark::State& state) {
  const platform::http::HttpResponse response{
      200, {}, arrayOfSize(kAnswerCap, bench::enrichedWordRow)};
  bench::MemoryUse use;
  for (auto _ : state) {
    use = bench::measureOnThread([&] {
      const auto words = platform::backend::decodeJSONAnswer<std::vector<vorn::Word>>(response);
      if (words.empty()) state.SkipWithError("no word was decoded");
    });
  }
  bench::reportMemory(state, mebibytes(response.body.size()), use);
}

void BM_MemoryAfterBracketHeavyAnswerAtTheCap(benchmark::State& state) {
  const platform::http::HttpResponse response{
      200, {}, arrayOfSize(kAnswerCap, [](int) { return std::string("[[]]"); })};
  bench::MemoryUse use;
  for (auto _ : state) {
    use = bench::measureOnThread([&] {
      try {
        platform::backend::decodeJSONAnswer<std::vector<vorn::Word>>(response);
        state.SkipWithError("lists decoded as words");
      } catch (const platform::json::DecodingError&) {
        // parsed in full, then refused at its first element
      }
    });
  }
  bench::reportMemory(state, mebibytes(response.body.size()), use);
}

constexpr std::size_t kQueueFileBytes = 60u << 20;

// A store whose review queue file holds about 60 MiB of answered cards.
struct LargeReviewQueue {
  platform::testing::TemporaryDirectory folder;
  vorn::ReviewSnapshotStore store{vorn::testing::kUser, folder.path()};
  std::size_t bytes = 0;

  LargeReviewQueue() {
    const std::size_t perEntry =
        platform::json::encode(vorn::testing::reviewWrite(vorn::testing::kWordA),
                               platform::json::DateForm::secondsSince2001)
            .size() +
        1;
    const std::vector<vorn::PendingReviewWrite> queue(
        kQueueFileBytes / perEntry, vorn::testing::reviewWrite(vorn::testing::kWordA));
    store.replaceReviewQueue(queue);
    bytes = std::filesystem::file_size(
        folder.path() / "offline_review" / vorn::testing::kUser.lowercaseString() /
        std::string(vorn::ReviewSnapshotStore::reviewsQueueFileName));
  }
};

void BM_MemoryAfterReadingLargeReviewQueue(benchmark::State& state) {
  LargeReviewQueue files;
  bench::MemoryUse use;
  for (auto _ : state) {
    use = bench::measureOnThread([&] {
      if (files.store.loadReviewQueue().empty()) state.SkipWithError("the queue read as empty");
    });
  }
  bench::reportMemory(state, mebibytes(files.bytes), use);
}

void BM_MemoryAfterAddingToLargeReviewQueue(benchmark::State& state) {
  LargeReviewQueue files;
  bench::MemoryUse use;
  for (auto _ : state) {
    use = bench::measureOnThread([&] {
      if (!files.store.enqueueReview(vorn::testing::reviewWrite(vorn::testing::kWordB)))
        state.SkipWithError("the queue was not written");
    });
  }
  bench::reportMemory(state, mebibytes(files.bytes), use);
}

}  // namespace

BENCHMARK(BM_MemoryAfterAnswerAtTheCap)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryAfterBracketHeavyAnswerAtTheCap)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryAfterReadingLargeReviewQueue)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryAfterAddingToLargeReviewQueue)->Iterations(1)->Unit(benchmark::kMillisecond);
