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

constexpr double tolerance = 1e-9;

// A length a text can be laid out in: none for an unbounded one, never negative.
std::optional<double> usableLength(std::optional<double> length) {
  if (length && !std::isfinite(*length)) return std::nullopt;
  if (length && *length < 0) return 0.0;
  return length;
}

// Keeps the whole lines of `fitted` that fit in `height`, never fewer than one; the last one kept
// ends in "…" as a line limit would end it.
FittedText keepLinesThatFit(FittedText fitted, std::optional<double> height,
                            TextMeasurer& measurer) {
  const int lines = fitted.metrics.lineCount;
  if (!height || fitted.metrics.size.height <= *height + tolerance || lines <= 1) return fitted;
  const auto withLines = [&](int count) {
    TextRequest request = fitted.request;
    request.lineLimit = count;
    const TextMetrics metrics = measurer.measure(request);
    return FittedText{std::move(request), metrics};
  };
  const auto fitsIn = [&](const FittedText& f) {
    return f.metrics.size.height <= *height + tolerance;
  };
  // The lines of one text are mostly alike in height, so an average line gives the count at once;
  // lines of other heights (a fallback font's) are then made up for one line at a time.
  const double averageLine = fitted.metrics.size.height / lines;
  int count =
      std::clamp(static_cast<int>(std::floor(*height / averageLine + tolerance)), 1, lines - 1);
  FittedText kept = withLines(count);
  while (count > 1 && !fitsIn(kept)) kept = withLines(--count);
  while (count + 1 < lines && fitsIn(kept)) {
    FittedText more = withLines(count + 1);
    if (!fitsIn(more)) break;
    kept = std::move(more);
    ++count;
  }
  return kept;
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
                   std::optional<double> height, const Environment& environment,
                   TextMeasurer& measurer) {
  width = usableLength(width);
  height = usableLength(height);
  const auto lineLimit = environment.lineLimit;
  const auto tooTall = [&](double textHeight) {
    return height && textHeight > *height + tolerance;
  };
  TextRequest request{runs, width, lineLimit};
  TextMetrics metrics = measurer.measure(request);
  const double minimum = std::clamp(environment.minimumScaleFactor, 0.0, 1.0);
  if ((!metrics.truncated && !tooTall(metrics.size.height)) || (!width && !height) ||
      minimum >= 1) {
    return keepLinesThatFit({std::move(request), metrics}, height, measurer);
  }

  // Shrinking never makes a text wider or taller, so the fitting scale is bisected over a fixed
  // grid of scales. Every size measured costs a font lookup, so the bisection is first run on
  // estimates (the unscaled text in a proportionally larger box) and then only the two scales it
  // ends between are measured for real. When both confirm, every scale it visited lies on the
  // confirmed side of one of them, so the real bisection would have taken the same path;
  // otherwise the findings are kept and it runs again. The chosen scale is thus exactly that of a
  // bisection on real measurements.
  double fits = -1, cut = 1;  // largest scale measured to fit, smallest measured to be cut
  const auto isCut = [&](const FittedText& fitted) {
    return fitted.metrics.truncated || tooTall(fitted.metrics.size.height);
  };
  const auto measureAt = [&](double scale) {
    TextRequest attempt{scaled(runs, scale), width, lineLimit};
    const TextMetrics attemptMetrics = measurer.measure(attempt);
    FittedText fitted{std::move(attempt), attemptMetrics};
    if (isCut(fitted)) {
      cut = std::min(cut, scale);
    } else {
      fits = std::max(fits, scale);
    }
    return fitted;
  };
  // A text on one line stays on one line in any wider box, as tall as it is now: its height alone
  // may settle an estimate, and when it is not cut it settles every one.
  const bool oneLine = metrics.lineCount == 1 && (!metrics.truncated || lineLimit == 1);
  const auto estimatedCut = [&](double scale) {
    if (scale <= fits) return false;
    if (scale >= cut) return true;
    if (oneLine && tooTall(metrics.size.height * scale)) return true;
    if (oneLine && !metrics.truncated) return false;
    const TextMetrics estimate =
        measurer.measure({runs, width ? std::optional(*width / scale) : std::nullopt, lineLimit});
    return estimate.truncated || tooTall(estimate.size.height * scale);
  };
  // Offered less than a line even at the smallest scale, as a stack's probe offers, the text is
  // settled by one measurement there.
  if (tooTall(minimum * metrics.size.height / std::max(1, metrics.lineCount))) {
    FittedText smallest = measureAt(minimum);
    if (isCut(smallest)) return keepLinesThatFit(std::move(smallest), height, measurer);
  }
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
      if (isCut(smallest) || highConfirmed) {
        return keepLinesThatFit(std::move(smallest), height, measurer);
      }
      measureAt(high);
      continue;
    }
    if (!highConfirmed) {
      // A higher scale that fits settles the lower one too; only a cut one leaves it open.
      if (!isCut(measureAt(high))) continue;
    }
    if (low <= fits) return measureAt(low);
    measureAt(low);
  }
}

}  // namespace platform::ui
