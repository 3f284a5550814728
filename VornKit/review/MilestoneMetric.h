#pragma once

#include "VornKit/model/RawValueEnum.h"

#include <string_view>

namespace vorn {

// The learning figure a milestone counts. Travels as its raw text; allCases() lists streak,
// mastered, reviews, total.
enum class MilestoneMetric { streak, mastered, reviews, total };

template <>
struct RawValueTable<MilestoneMetric> {
  using Raw = std::string_view;
  static constexpr std::array<std::pair<MilestoneMetric, Raw>, 4> entries{{
      {MilestoneMetric::streak, "streak"},
      {MilestoneMetric::mastered, "mastered"},
      {MilestoneMetric::reviews, "reviews"},
      {MilestoneMetric::total, "total"},
  }};
  static constexpr bool listsAllCases = true;
};

// The identity lists key a metric by: its raw value.
constexpr std::string_view id(MilestoneMetric metric) { return rawValue(metric); }

// The figure's Chinese name: "连续学习天数", "已掌握词数", "累计复习次数", "生词本词数".
constexpr std::string_view label(MilestoneMetric metric) {
  switch (metric) {
    case MilestoneMetric::streak: return "连续学习天数";
    case MilestoneMetric::mastered: return "已掌握词数";
    case MilestoneMetric::reviews: return "累计复习次数";
    case MilestoneMetric::total: return "生词本词数";
  }
  return {};
}

// The counting word shown after a number of the figure: "天", "词", "次", "词".
constexpr std::string_view unit(MilestoneMetric metric) {
  switch (metric) {
    case MilestoneMetric::streak: return "天";
    case MilestoneMetric::mastered: return "词";
    case MilestoneMetric::reviews: return "次";
    case MilestoneMetric::total: return "词";
  }
  return {};
}

// The system symbol drawn beside the figure.
constexpr std::string_view systemImage(MilestoneMetric metric) {
  switch (metric) {
    case MilestoneMetric::streak: return "flame.fill";
    case MilestoneMetric::mastered: return "checkmark.seal.fill";
    case MilestoneMetric::reviews: return "pencil.and.scribble";
    case MilestoneMetric::total: return "books.vertical.fill";
  }
  return {};
}

}  // namespace vorn
