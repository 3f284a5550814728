// Listing 5000 words (five pages) from the loopback backend against decoding the same bytes
// without the network, and sequential small requests on one kept-alive connection.

#include "VornKit/backend/WordsRepository.h"
#include "bench/EnrichedWordRow.h"
#include "platform/backend/TableQuery.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/foundation/Json.h"
#include "testing/LoopbackBackend.h"
#include "testing/LoopbackRest.h"
#include "testing/RunToCompletion.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
using platform::testing::LoopbackBackend;
using platform::testing::runToCompletion;

void BM_ListFiveThousandWords(benchmark::State& state) {
  LoopbackBackend server;
  platform::testing::LoopbackRest rest(server);
  std::string rows = "[";
  for (int n = 0; n < 5000; ++n) rows += (n ? "," : "") + bench::enrichedWordRow(n);
  rest.seed("words", rows + "]");
  auto http = platform::http::HttpClient::create();
  auto client = platform::backend::BackendClient::create(
      server.url(), std::string(LoopbackBackend::publishableKey), http);
  const vorn::WordsRepository repository(client);

  // The same five answers, fetched once, for decoding without the network.
  std::vector<std::string> pages;
  std::size_t bytes = 0;
  for (int page = 0; page < 5; ++page) {
    auto response = runToCompletion(client->from("words")
                                        .select("*")
                                        .order("created_at", {.ascending = false})
                                        .range(page * 1000, page * 1000 + 999)
                                        .run());
    bytes += response.body.size();
    pages.push_back(std::move(response.body));
  }

  double network = 0, decoding = 0;
  platform::DiagnosticCapture quiet;  // the listing reaches its maximum and says so
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto words = runToCompletion(repository.list(5000), std::chrono::seconds(60));
    const auto listed = Clock::now();
    std::size_t decoded = 0;
    for (const auto& page : pages)
      decoded +=
          platform::json::decode<std::vector<vorn::Word>>(page, platform::json::DateForm::iso8601)
              .size();
    const auto done = Clock::now();
    benchmark::DoNotOptimize(words.size() + decoded);
    network += std::chrono::duration<double>(listed - start).count();
    decoding += std::chrono::duration<double>(done - listed).count();
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["list_ms"] = network * 1e3 / static_cast<double>(state.iterations());
  state.counters["decode_ms"] = decoding * 1e3 / static_cast<double>(state.iterations());
  state.counters["list/decode"] = network / decoding;
}
BENCHMARK(BM_ListFiveThousandWords)->Unit(benchmark::kMillisecond)->MinTime(0.5);

platform::Task<void> sequentialRequests(std::shared_ptr<platform::http::HttpClient> http,
                                        std::string url, int count) {
  for (int i = 0; i < count; ++i) {
    auto pending = http->send({"GET", url, {}, {}, {}});
    const auto response = co_await std::move(pending);
    benchmark::DoNotOptimize(response.status);
  }
}

void BM_ThousandSequentialRequestsOnOneConnection(benchmark::State& state) {
  LoopbackBackend server;
  server.mount("/ping", [](const platform::testing::LoopbackRequest&) {
    return platform::testing::LoopbackResponse{200, {}, "{}"};
  });
  auto http = platform::http::HttpClient::create();
  const std::string url = server.url() + "/ping";
  for (auto _ : state)
    runToCompletion(sequentialRequests(http, url, 1000), std::chrono::seconds(60));
  const auto requests = server.requests();
  bool oneConnection = true;
  for (const auto& request : requests)
    oneConnection = oneConnection && request.remotePort == requests.front().remotePort;
  state.counters["per_request_us"] =
      benchmark::Counter(1000.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["one_connection"] = oneConnection ? 1 : 0;
}
BENCHMARK(BM_ThousandSequentialRequestsOnOneConnection)->Unit(benchmark::kMillisecond);

}  // namespace
