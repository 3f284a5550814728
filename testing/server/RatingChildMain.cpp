#include "VornKit/backend/VornSupabaseClient.h"
#include "VornKit/review/ReviewSession.h"
#include "platform/concurrency/MainActor.h"
#include "platform/concurrency/Spawn.h"

#include <memory>

namespace {

// Rates every due card good, answered right. Each rating leaves its review insert running in
// the background, which nothing awaits.
platform::Task<void> rateDueCards(std::shared_ptr<vorn::VornSupabaseClient> client, int& status) {
  auto session = vorn::ReviewSession::create(client);
  auto load = session->load(std::nullopt, {vorn::ReviewMode::dictation});
  co_await std::move(load);
  while (const auto card = session->currentCard()) {
    session->submit(card->word().text);
    co_await session->rate(vorn::ReviewRating::good);
  }
  status = 0;
}

}  // namespace

// An app in the shape of the README's: it rates the signed-in user's due cards and returns from
// main at once, with the last reviews still on their way to the backend.
// usage: vorn-rating-child <backend URL> <publishable key>
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  auto client = std::make_shared<vorn::VornSupabaseClient>(argv[1], argv[2]);
  int status = 1;
  platform::spawnOnMain(rateDueCards(client, status));
  platform::MainActor::context().run();
  return status;
}
