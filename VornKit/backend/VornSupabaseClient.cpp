#include "VornKit/backend/VornSupabaseClient.h"

#include "VornKit/review/ReviewSession.h"
#include "platform/backend/AuthClient.h"
#include "platform/http/HttpClient.h"

namespace vorn {
namespace {

std::shared_ptr<platform::backend::BackendClient> makeBackend(const std::string& url,
                                                              std::string publishableKey) {
  auto backend = platform::backend::BackendClient::create(url, std::move(publishableKey),
                                                          platform::http::HttpClient::create());
  platform::backend::AuthClientOptions options;
  options.flowType = platform::backend::AuthFlowType::implicit;
  options.autoRefreshToken = true;
  options.emitLocalSessionAsInitialSession = false;
  platform::backend::AuthClient::install(backend, std::move(options));
  return backend;
}

}  // namespace

VornSupabaseClient::VornSupabaseClient(std::string url, std::string publishableKey)
    : supabase(makeBackend(url, std::move(publishableKey))),
      auth(supabase),
      words(supabase),
      progress(supabase),
      reviews(supabase),
      settings(supabase),
      milestones(supabase),
      explain(supabase),
      synthesize(supabase),
      feedback(supabase) {}

// Each call is a coroutine of its own, so that the arguments live in its frame while the
// repository's task, which takes them by reference, runs.
platform::Task<std::vector<WordProgress>> VornSupabaseClient::dueWords(platform::Date at,
                                                                       std::int64_t limit) {
  auto pending = progress.dueWords(at, limit);
  co_return co_await std::move(pending);
}

platform::Task<std::vector<Word>> VornSupabaseClient::listWords() {
  auto pending = words.list(listWordsLimit);
  co_return co_await std::move(pending);
}

platform::Task<std::optional<UserSettings>> VornSupabaseClient::loadSettings() {
  auto pending = settings.get();
  co_return co_await std::move(pending);
}

platform::Task<std::optional<platform::Uuid>> VornSupabaseClient::currentUserId() {
  auto pending = auth.currentUserId();
  co_return co_await std::move(pending);
}

platform::Task<void> VornSupabaseClient::saveProgress(platform::Uuid wordId, platform::Uuid userId,
                                                      WordProgressUpdate update) {
  auto pending = progress.upsert(wordId, userId, update);
  co_await std::move(pending);
}

platform::Task<void> VornSupabaseClient::insertReview(ReviewInsert review, platform::Uuid userId) {
  auto pending = reviews.insert(review, userId, std::nullopt);
  co_await std::move(pending);
}

std::shared_ptr<ReviewSession> ReviewSession::create(std::shared_ptr<VornSupabaseClient> client) {
  return create(std::static_pointer_cast<ReviewDataSource>(std::move(client)));
}

}  // namespace vorn
