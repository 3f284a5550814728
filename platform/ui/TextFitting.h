#pragma once

#include <optional>

#include "platform/ui/Environment.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMeasurer.h"

namespace platform::ui {

// A text's runs with the environment applied: font, weight, italic, digits, tracking, colour, case.
std::vector<ResolvedRun> resolveRuns(const TextContent& content, const Environment& environment);

struct FittedText {
  TextRequest request;  // what to draw: scaled fonts, the width and line limit used
  TextMetrics metrics;
};

// Lays the runs out in `width` (none: one line) with the environment's line limit, in at most
// `height` when one is given. When text is cut or too tall and the environment allows shrinking,
// the largest scale down to minimumScaleFactor that fits is used; text that does not fit even then
// keeps, at that scale, the whole lines that fit in `height` (at least one), the last ending in
// "…". The request returned is what draws exactly those lines.
FittedText fitText(std::vector<ResolvedRun> runs, std::optional<double> width,
                   std::optional<double> height, const Environment& environment,
                   TextMeasurer& measurer);

}  // namespace platform::ui
