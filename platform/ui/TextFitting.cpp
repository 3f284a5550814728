#include "platform/ui/TextFitting.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Text.h"

namespace platform::ui {

namespace {

std::string changeCase(const std::string& text, TextCase textCase) {
  return textCase == TextCase::uppercase ? platform::text::uppercased(text) : platform::text::lowercased(text);
}

std::vector<ResolvedRun> scaled(std::vector<ResolvedRun> runs, double scale) {
  for (auto& run : runs) {
    run.font.size *= scale;
    run.tracking *= scale;
  }
  return runs;
}

}  // namespace

std::vector<ResolvedRun> resolveRuns(const TextContent& content, const Environment& environment) {
  std::vector<ResolvedRun> runs;
  runs.reserve(content.runs.size());
  for (const auto& run : content.runs) {
    Font font = run.font.value_or(environment.resolvedFont());
    if (run.weight) font.weight = *run.weight;
    if (run.italic) font.isItalic = true;
    if (run.monospacedDigit) font.hasMonospacedDigits = true;
    const Color color = run.color.value_or(environment.foregroundColor.value_or(environment.primaryColor()));
    std::string text = content.textCase ? changeCase(run.text, *content.textCase) : run.text;
    runs.push_back({std::move(text), font, color, run.tracking.value_or(0)});
  }
  return runs;
}

FittedText fitText(std::vector<ResolvedRun> runs, std::optional<double> width, const Environment& environment,
                   TextMeasurer& measurer) {
  if (width && !std::isfinite(*width)) width.reset();
  if (width && *width < 0) width = 0;
  const auto lineLimit = environment.lineLimit;
  TextRequest request{runs, width, lineLimit};
  TextMetrics metrics = measurer.measure(request);
  const double minimum = std::clamp(environment.minimumScaleFactor, 0.0, 1.0);
  if (!metrics.truncated || !width || minimum >= 1) return {std::move(request), metrics};

  // Shrinking never makes a text wider, so the fitting scale can be bisected.
  TextRequest smallest{scaled(runs, minimum), width, lineLimit};
  TextMetrics smallestMetrics = measurer.measure(smallest);
  if (smallestMetrics.truncated) return {std::move(smallest), smallestMetrics};
  double low = minimum, high = 1;
  FittedText best{std::move(smallest), smallestMetrics};
  for (int step = 0; step < 10; ++step) {
    const double mid = (low + high) / 2;
    TextRequest attempt{scaled(runs, mid), width, lineLimit};
    TextMetrics attemptMetrics = measurer.measure(attempt);
    if (attemptMetrics.truncated) {
      high = mid;
    } else {
      low = mid;
      best = {std::move(attempt), attemptMetrics};
    }
  }
  return best;
}

}  // namespace platform::ui
