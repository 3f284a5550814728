#pragma once

#include "VornKit/model/RawValueEnum.h"

#include <string_view>

namespace vorn {

// The emblem the app draws for a medal; each kind belongs to exactly one medal. The raw value
// is the case name. No JSON form.
enum class EmblemKind {
  spark,
  lamp,
  wildfire,
  cut,
  stele,
  stelae,
  ripple,
  current,
  ocean,
  leaf,
  sprig,
  garden
};

template <>
struct RawValueTable<EmblemKind> {
  using Raw = std::string_view;
  static constexpr std::array<std::pair<EmblemKind, Raw>, 12> entries{{
      {EmblemKind::spark, "spark"},
      {EmblemKind::lamp, "lamp"},
      {EmblemKind::wildfire, "wildfire"},
      {EmblemKind::cut, "cut"},
      {EmblemKind::stele, "stele"},
      {EmblemKind::stelae, "stelae"},
      {EmblemKind::ripple, "ripple"},
      {EmblemKind::current, "current"},
      {EmblemKind::ocean, "ocean"},
      {EmblemKind::leaf, "leaf"},
      {EmblemKind::sprig, "sprig"},
      {EmblemKind::garden, "garden"},
  }};
  static constexpr bool listsAllCases = false;
};

}  // namespace vorn
