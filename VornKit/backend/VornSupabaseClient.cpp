#include "VornKit/backend/VornSupabaseClient.h"

#include "VornKit/backend/MissingReference.h"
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

platform::Task<std::vector<WordProgress>> VornSupabaseClient::dueWords(platform::Date at,
                                                                       std::int64_t limit) {
  return progress.dueWords(at, limit);
}

platform::Task<std::vector<Word>> VornSupabaseClient::listWords() {
  return words.list(listWordsLimit);
}

platform::Task<std::optional<UserSettings>> VornSupabaseClient::loadSettings() {
  return settings.get();
}

platform::Task<std::optional<platform::Uuid>> VornSupabaseClient::currentUserId() {
  return auth.currentUserId();
}

platform::Task<void> VornSupabaseClient::saveProgress(platform::Uuid wordId, platform::Uuid userId,
                                                      WordProgressUpdate update) {
  return progress.upsert(wordId, userId, update);
}

platform::Task<void> VornSupabaseClient::insertReview(ReviewInsert review, platform::Uuid userId) {
  auto pending = reviews.insert(review, userId, std::nullopt);
  co_await std::move(pending);  // the stored row is not needed
}

bool VornSupabaseClient::refusedForGood(const std::exception_ptr& failure) const noexcept {
  return refusedForMissingReference(failure);
}

std::shared_ptr<ReviewSession> ReviewSession::create(std::shared_ptr<VornSupabaseClient> client) {
  return create(std::static_pointer_cast<ReviewDataSource>(std::move(client)));
}

}  // namespace vorn
