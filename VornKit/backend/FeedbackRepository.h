#pragma once

#include "platform/backend/BackendClient.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Uuid.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

// A user's feedback report: its JPEG images go to the storage bucket "feedback", then one row
// naming them goes into the table "feedback". A small value holding only the shared backend
// client; the returned task does not refer to it. Submissions may run at once from any task:
// each has its own report id, so their object names never meet.
struct FeedbackRepository {
  std::shared_ptr<platform::backend::BackendClient> supabase;

  explicit FeedbackRepository(std::shared_ptr<platform::backend::BackendClient> supabase)
      : supabase(std::move(supabase)) {}

  // Makes a new report id, uploads each image (the bytes of one JPEG, sent unchanged) as
  // "<user>/<report>/<index>.jpg", one after another and never replacing an object, then
  // inserts the report's row with the names in image order. The first failure ends the
  // submission and is thrown as VornError::databaseError carrying the client's error: later
  // images are not uploaded, no row is inserted, and images already uploaded stay.
  platform::Task<void> submit(platform::Uuid userId, std::optional<std::string> category,
                              std::string text, std::vector<std::string> images,
                              std::optional<std::string> appVersion,
                              std::optional<std::string> osVersion, std::string platform) const;
};

}  // namespace vorn
