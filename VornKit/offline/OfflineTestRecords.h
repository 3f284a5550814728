#pragma once

// Test support (header only, not part of the library): small records of the offline files with
// fixed ids and dates, so that tests can spell out the exact bytes they expect.

#include <optional>
#include <string>

#include "VornKit/offline/PendingProgressWrite.h"
#include "VornKit/offline/PendingReviewWrite.h"
#include "VornKit/offline/ReviewSnapshot.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Uuid.h"

namespace vorn::testing {

inline platform::Uuid uuid(const char* text) { return *platform::Uuid::parse(text); }

inline const platform::Uuid kUser = uuid("5A4B3C2D-1E0F-4A9B-8C7D-6E5F4A3B2C1D");
inline const platform::Uuid kWordA = uuid("0A1B2C3D-4E5F-4061-8283-A4B5C6D7E8F9");
inline const platform::Uuid kWordB = uuid("B0B1B2B3-C4C5-4D6D-8E7E-F8F9FAFBFCFD");

// A fraction that only a shortest round-trip number keeps.
inline constexpr platform::Date kAnswered{750000000.123456789};

inline WordProgressUpdate sampleUpdate(platform::Date reviewedAt = kAnswered,
                                       std::optional<double> stability = 4.25) {
  return WordProgressUpdate{.easeFactor = 2.36,
                            .intervalDays = 6,
                            .repetitions = 2,
                            .dueAt = reviewedAt + 6 * 86400,
                            .lastReviewedAt = reviewedAt,
                            .totalReviews = 3,
                            .correctReviews = 2,
                            .stability = stability,
                            .difficulty = stability ? std::optional<double>(5.5) : std::nullopt,
                            .fsrsState = FSRSCardState::review,
                            .lapses = 1};
}

inline PendingProgressWrite progressWrite(platform::Uuid wordId,
                                          platform::Date reviewedAt = kAnswered) {
  return PendingProgressWrite{platform::Uuid::random(), wordId, kUser, sampleUpdate(reviewedAt)};
}

inline PendingReviewWrite reviewWrite(platform::Uuid wordId,
                                      std::optional<std::string> input = "ephemeral") {
  return PendingReviewWrite{
      platform::Uuid::random(),
      ReviewInsert{wordId, ReviewMode::dictation, std::move(input), true, ReviewRating::good, 1830},
      kUser, kAnswered};
}

inline Word sampleWord(platform::Uuid id, std::string text) {
  Word word;
  word.id = id;
  word.userId = kUser;
  word.rawText = text;
  word.text = std::move(text);
  word.status = WordStatus::ready;
  word.createdAt = platform::Date{740000000.25};
  word.updatedAt = word.createdAt;
  return word;
}

inline WordProgress sampleRow(platform::Uuid wordId, platform::Date dueAt) {
  WordProgress row;
  row.wordId = wordId;
  row.userId = kUser;
  row.easeFactor = 2.5;
  row.dueAt = dueAt;
  row.stability = 1.5;
  row.difficulty = 6.0;
  row.createdAt = platform::Date{740000000.25};
  row.updatedAt = row.createdAt;
  return row;
}

inline UserSettings sampleSettings() {
  UserSettings settings;
  settings.userId = kUser;
  settings.notificationTimes = {NotificationTime{8, 15}};
  settings.reviewModesEnabled = {ReviewMode::dictation, ReviewMode::listen};
  settings.dailyNewWordLimit = 20;
  settings.customReviewLines = {"该复习啦"};
  settings.onboarded = true;
  settings.createdAt = platform::Date{740000000.5};
  settings.updatedAt = platform::Date{741000000.5};
  return settings;
}

// Two words, a row for each, no settings.
inline ReviewSnapshot sampleSnapshot() {
  return ReviewSnapshot{{sampleWord(kWordA, "ephemeral"), sampleWord(kWordB, "lucid")},
                        {sampleRow(kWordA, kAnswered - 60), sampleRow(kWordB, kAnswered + 60)},
                        std::nullopt,
                        platform::Date{750000100.5}};
}

}  // namespace vorn::testing
