#pragma once

#include "VornKit/model/WordProgressUpdate.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Uuid.h"

namespace vorn {

// One progress write saved offline and not yet confirmed by the backend: one entry of
// "progress_queue.json", which holds a JSON array of them, oldest first. `id` is the entry's
// own identity (a new one per write), so a flush removes exactly the entries it sent even when
// the same word was written again meanwhile.
//
// JSON form (DateForm::secondsSince2001): keys "id", "wordId", "userId", "update", all
// required; ids as upper-case UUID text (read in either case), "update" in the progress
// update's own snake_case form.
struct PendingProgressWrite {
  platform::Uuid id;
  platform::Uuid wordId;
  platform::Uuid userId;
  WordProgressUpdate update;

  static PendingProgressWrite fromJSON(const platform::json::Object& object);
  void toJSON(platform::json::Writer& writer) const;
};

}  // namespace vorn
