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

// Lays the runs out in `width` (none: one line) with the environment's line limit. When text is cut
// and the environment allows shrinking, the largest scale down to minimumScaleFactor that fits is
// used; text that does not fit even then is cut at that scale.
FittedText fitText(std::vector<ResolvedRun> runs, std::optional<double> width,
                   const Environment& environment, TextMeasurer& measurer);

}  // namespace platform::ui
