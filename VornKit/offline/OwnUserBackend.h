#pragma once

#include "VornKit/backend/ReviewsRepository.h"
#include "VornKit/backend/UserSettingsRepository.h"
#include "VornKit/backend/VornSupabaseClient.h"
#include "VornKit/backend/WordProgressRepository.h"
#include "VornKit/backend/WordsRepository.h"
#include "platform/foundation/Uuid.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace vorn {

// The repositories through which the offline data source sends its queues and reads its
// snapshot, bound to one user: each request takes the access token of the facade's signed-in
// session at the moment it is sent, and only while that session is the user's own. While
// someone else or nobody is signed in, a request is not sent at all: it fails with
// VornError::databaseError carrying VornError::notAuthenticated, and counts as a refusal. So
// every answer these repositories give is an answer to the user's own session, however the
// sign-in changes between two requests (also between the read and the write of one
// `updateIfNewer`). Shares the facade's HTTP client; immutable once made; any thread.
class OwnUserBackend {
  // First, so that the repositories below are made on them.
  const std::shared_ptr<std::atomic<std::uint64_t>> refusals_;
  const std::shared_ptr<platform::backend::BackendClient> pinned_;

 public:
  OwnUserBackend(const VornSupabaseClient& facade, platform::Uuid userId);

  const WordsRepository words;
  const WordProgressRepository progress;
  const ReviewsRepository reviews;
  const UserSettingsRepository settings;

  // How many requests were refused so far because the signed-in user was not the user's own:
  // a request that failed while this count moved ended at such a refusal.
  std::uint64_t refusals() const noexcept { return refusals_->load(); }
};

}  // namespace vorn
