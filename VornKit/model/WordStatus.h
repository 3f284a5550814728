#pragma once

#include "VornKit/model/RawValueEnum.h"

#include <string_view>

namespace vorn {

// How far a saved word's enrichment has come. Travels as its raw text.
enum class WordStatus {
  pendingAI,  // "pending_ai": captured, enrichment not written yet
  ready,      // "ready": enriched; takes part in reviews and reminders
  aiFailed,   // "ai_failed": the enrichment failed
};

template <>
struct RawValueTable<WordStatus> {
  using Raw = std::string_view;
  static constexpr std::array<std::pair<WordStatus, Raw>, 3> entries{{
      {WordStatus::pendingAI, "pending_ai"},
      {WordStatus::ready, "ready"},
      {WordStatus::aiFailed, "ai_failed"},
  }};
  static constexpr bool listsAllCases = true;
};

}  // namespace vorn
