#include "platform/ui/TextFitting.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Text.h"

namespace platform::ui {

namespace {

std::string changeCase(const std::string& text, TextCase textCase) {
  return textCase == TextCase::uppercase ? platform::text::uppercased(text)
                                         : platform::text::lowercased(text);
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
    const Color color =
        run.color.value_or(environment.foregroundColor.value_or(environment.primaryColor()));
    std::string text = content.textCase ? changeCase(run.text, *content.textCase) : run.text;
    runs.push_back({std::move(text), font, color, run.tracking.value_or(0)});
  }
  return runs;
}

FittedText fitText(std::vector<ResolvedRun> runs, std::optional<double> width,
                   const Environment& environment, TextMeasurer& measurer) {
  if (width && !std::isfinite(*width)) width.reset();
  if (width && *width < 0) width = 0;
  const auto lineLimit = environment.lineLimit;
  TextRequest request{runs, width, lineLimit};
  TextMetrics metrics = measurer.measure(request);
  const double minimum = std::clamp(environment.minimumScaleFactor, 0.0, 1.0);
  if (!metrics.truncated || !width || minimum >= 1) return {std::move(request), metrics};

  // Shrinking never makes a text wider, so the fitting scale is bisected over a fixed grid of
  // scales. Every size measured costs a font lookup, so the bisection is first run on estimates
  // (the unscaled text in a proportionally wider box) and then only the two scales it ends between
  // are measured for real. When both confirm, every scale it visited lies on the confirmed side of
  // one of them, so the real bisection would have taken the same path; otherwise the findings are
  // kept and it runs again. The chosen scale is thus exactly that of a bisection on real
  // measurements.
  double fits = -1, cut = 1;  // largest scale measured to fit, smallest measured to be cut
  const auto measureAt = [&](double scale) {
    TextRequest attempt{scaled(runs, scale), width, lineLimit};
    TextMetrics attemptMetrics = measurer.measure(attempt);
    if (attemptMetrics.truncated) {
      cut = std::min(cut, scale);
    } else {
      fits = std::max(fits, scale);
    }
    return FittedText{std::move(attempt), attemptMetrics};
  };
  const auto estimatedCut = [&](double scale) {
    if (scale <= fits) return false;
    if (scale >= cut) return true;
    return measurer.measure({runs, *width / scale, lineLimit}).truncated;
  };
  for (;;) {
    double low = minimum, high = 1;
    for (int step = 0; step < 10; ++step) {
      const double mid = (low + high) / 2;
      if (estimatedCut(mid)) {
        high = mid;
      } else {
        low = mid;
      }
    }
    const bool highConfirmed = high >= cut;
    if (low == minimum) {
      // Text cut even at the smallest scale is drawn cut at that scale.
      FittedText smallest = measureAt(minimum);
      if (smallest.metrics.truncated || highConfirmed) return smallest;
      measureAt(high);
      continue;
    }
    if (!highConfirmed) {
      // A higher scale that fits settles the lower one too; only a cut one leaves it open.
      if (!measureAt(high).metrics.truncated) continue;
    }
    if (low <= fits) return measureAt(low);
    measureAt(low);
  }
}

}  // namespace platform::ui
