#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "VornKit/review/StatsCalculator.h"

namespace {

using platform::Date;

// A heavy user: 5000 words with their rows and 100,000 reviews over about three years.
struct History {
  std::vector<vorn::Word> words;
  std::vector<vorn::WordProgress> progresses;
  std::vector<vorn::Review> reviews;
};

History history(Date now) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> pastDays(0, 1100);
  History h;
  for (int i = 0; i < 5000; ++i) {
    vorn::Word word;
    word.id = platform::Uuid::random();
    word.text = "word" + std::to_string(i);
    word.status = i % 50 == 0 ? vorn::WordStatus::pendingAI : vorn::WordStatus::ready;
    word.createdAt = now - pastDays(random) * 86400;
    vorn::WordProgress progress;
    progress.wordId = word.id;
    progress.intervalDays = static_cast<std::int64_t>(random() % 60);
    progress.dueAt = now + (static_cast<double>(random() % 40) - 10) * 86400;
    progress.lastReviewedAt = now - pastDays(random) * 86400;
    progress.totalReviews = 20;
    progress.correctReviews = 15;
    h.words.push_back(word);
    h.progresses.push_back(progress);
  }
  for (int i = 0; i < 100000; ++i) {
    vorn::Review review;
    review.id = platform::Uuid::random();
    review.wordId = h.words[static_cast<std::size_t>(i) % h.words.size()].id;
    review.reviewedAt = now - pastDays(random) * 86400;
    h.reviews.push_back(review);
  }
  return h;
}

// Budget: under 20 ms.
void BM_StatsOver100000Reviews(benchmark::State& state) {
  const auto calendar = *platform::Calendar::gregorian("Europe/Berlin");
  const Date now = *platform::parseIso8601("2024-03-31T20:00:00+02:00");
  const History h = history(now);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        vorn::StatsCalculator::compute(h.words, h.progresses, h.reviews, now, calendar));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(h.reviews.size()));
}
BENCHMARK(BM_StatsOver100000Reviews)->Unit(benchmark::kMillisecond);

}  // namespace
