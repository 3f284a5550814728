#pragma once

#include "VornKit/model/UserSettings.h"
#include "VornKit/model/UserSettingsUpdate.h"
#include "platform/backend/BackendClient.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Uuid.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace vorn {

// The table "user_settings": one preferences row per user. A small value holding only the shared
// backend client; each call makes one request, and every failure is thrown as
// VornError::databaseError carrying the client's error. A missing row is no failure. Operations
// may run at once from any task; the returned tasks do not refer to the repository.
struct UserSettingsRepository {
  std::shared_ptr<platform::backend::BackendClient> supabase;

  explicit UserSettingsRepository(std::shared_ptr<platform::backend::BackendClient> supabase)
      : supabase(std::move(supabase)) {}

  // The one row the backend answers with (no user filter: its access rules pick the signed-in
  // user's), or nothing when it answers none.
  platform::Task<std::optional<UserSettings>> get() const;
  // Writes the fields `update` sets into the user's row and gives the number of rows updated;
  // creates no row (0 when the user has none).
  platform::Task<std::int64_t> update(const UserSettingsUpdate& update,
                                      platform::Uuid userId) const;
};

}  // namespace vorn
