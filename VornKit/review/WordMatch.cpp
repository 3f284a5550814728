#include "VornKit/review/WordMatch.h"

#include <tuple>

#include "VornKit/model/RecordFields.h"

std::size_t std::hash<vorn::WordMatch>::operator()(const vorn::WordMatch& match) const noexcept {
  const vorn::WordMatch::Kind kind = match.kind();
  const std::int64_t distance = match.distance();
  return vorn::record::hashFields(std::tie(kind, distance));
}
