#pragma once

#include "VornKit/backend/AuthService.h"
#include "VornKit/backend/ExplainWordClient.h"
#include "VornKit/backend/FeedbackRepository.h"
#include "VornKit/backend/MilestonesRepository.h"
#include "VornKit/backend/ReviewsRepository.h"
#include "VornKit/backend/SynthesizeAudioClient.h"
#include "VornKit/backend/UserSettingsRepository.h"
#include "VornKit/backend/WordProgressRepository.h"
#include "VornKit/backend/WordsRepository.h"
#include "VornKit/review/ReviewDataSource.h"
#include "platform/backend/BackendClient.h"

#include <memory>
#include <string>

namespace vorn {

// The kit's one entry to the hosted backend, made by the embedding app from the project's URL
// and publishable key: the backend client (with its auth client: the session kept in the
// session file, the implicit flow, tokens refreshed on use) and the nine services that share
// it. As a review data source it reads and writes straight through the repositories, with no
// queue of its own (nothing pending, nothing to flush). Immutable once made; any thread, any
// number of calls at once. Hold it in a shared_ptr to hand it to a review session.
class VornSupabaseClient : public ReviewDataSource {
 public:
  // The most words a review reads.
  static constexpr std::int64_t listWordsLimit = 5000;

  // `url` is the project's http(s) base URL; throws std::invalid_argument for one that is not.
  VornSupabaseClient(std::string url, std::string publishableKey);

  const std::shared_ptr<platform::backend::BackendClient> supabase;
  const AuthService auth;
  const WordsRepository words;
  const WordProgressRepository progress;
  const ReviewsRepository reviews;
  const UserSettingsRepository settings;
  const MilestonesRepository milestones;
  const ExplainWordClient explain;
  const SynthesizeAudioClient synthesize;
  const FeedbackRepository feedback;

  platform::Task<std::vector<WordProgress>> dueWords(platform::Date at, std::int64_t limit) final;
  platform::Task<std::vector<Word>> listWords() final;
  platform::Task<std::optional<UserSettings>> loadSettings() final;
  platform::Task<std::optional<platform::Uuid>> currentUserId() final;
  platform::Task<void> saveProgress(platform::Uuid wordId, platform::Uuid userId,
                                    WordProgressUpdate update) final;
  platform::Task<void> insertReview(ReviewInsert review, platform::Uuid userId) final;
  // True for the backend's refusal of a row whose word is gone (foreign-key violation, 23503).
  bool refusedForGood(const std::exception_ptr& failure) const noexcept final;
};

}  // namespace vorn
