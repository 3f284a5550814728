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

// Rounds of estimates before the fitting bisects on real measurements alone.
constexpr int estimatedRounds = 3;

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
  // The lines of one text are mostly alike in height, so an average line gives the count at once
  // and the line after it confirms it; lines of other heights (a fallback font's) are then found by
  // halving, so a text of many lines costs a few layouts, not one per line.
  const double averageLine = fitted.metrics.size.height / lines;
  int fits = 1, cut = lines;  // the most lines known to fit (one always stays), the fewest too many
  std::optional<FittedText> kept;
  const auto tryLines = [&](int count) {
    FittedText attempt = withLines(count);
    if (fitsIn(attempt)) {
      fits = count;
      kept = std::move(attempt);
    } else {
      cut = count;
    }
  };
  const int guess =
      std::clamp(static_cast<int>(std::floor(*height / averageLine + tolerance)), 1, lines - 1);
  tryLines(guess);
  if (fits == guess && guess + 1 < cut) tryLines(guess + 1);
  while (cut - fits > 1) tryLines(fits + (cut - fits) / 2);
  return kept && kept->request.lineLimit == fits ? std::move(*kept) : withLines(fits);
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
  // grid of scales. Every size measured costs a layout and a font lookup, so the bisection is first
  // run on estimates and then only the two scales it ends between are measured for real. When both
  // confirm, every scale it visited lies on the confirmed side of one of them, so the real
  // bisection would have taken the same path. Otherwise the findings are kept and it runs again;
  // after a few rounds it runs on real measurements alone, skipping every scale they settle. The
  // chosen scale is thus exactly that of a bisection on real measurements, and the layouts a text
  // takes are bounded however its measurer answers (a line of real text takes about seven, of
  // three font sizes).
  double fits = -1, cut = 1;  // largest scale measured to fit, smallest measured to be cut
  const auto isCut = [&](const FittedText& fitted) {
    const Size size = fitted.metrics.size;
    return fitted.metrics.truncated || tooTall(size.height) || !std::isfinite(size.width) ||
           !std::isfinite(size.height) || size.width < 0 || size.height < 0;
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
  const auto known = [&](double scale) -> std::optional<bool> {
    if (scale <= fits) return false;
    if (scale >= cut) return true;
    return std::nullopt;
  };
  // A text on one line stays on one line in any wider box, as tall as it is now: its height alone
  // may settle an estimate, and when it is not cut it settles every one. When cut, its width on
  // one line, measured once, settles every scale but those near the width.
  const bool oneLine = metrics.lineCount == 1 && (!metrics.truncated || lineLimit == 1);
  std::optional<TextMetrics> unbounded;
  const auto estimatedCut = [&](double scale) {
    if (const auto settled = known(scale)) return *settled;
    if (oneLine && tooTall(metrics.size.height * scale)) return true;
    if (oneLine && !metrics.truncated) return false;
    if (oneLine && width) {
      if (!unbounded) unbounded = measurer.measure({runs, std::nullopt, lineLimit});
      // Where the line ends (a cut, a fallback glyph) a measurer may judge a text a little wider
      // or narrower than its width on one line: close to the width the estimate is the text
      // itself in a proportionally larger box, which measures alike at one font size.
      const double estimate = unbounded->size.width * scale;
      if (unbounded->lineCount == 1 && std::isfinite(estimate) &&
          std::abs(estimate - *width) > 1 + *width / 100)
        return estimate > *width;
    }
    const TextMetrics estimate =
        measurer.measure({runs, width ? std::optional(*width / scale) : std::nullopt, lineLimit});
    return estimate.truncated || tooTall(estimate.size.height * scale);
  };
  const auto measuredCut = [&](double scale) {
    if (const auto settled = known(scale)) return *settled;
    return isCut(measureAt(scale));
  };
  const auto bisect = [&](const auto& isCutAt) {
    double low = minimum, high = 1;
    for (int step = 0; step < 10; ++step) {
      const double mid = (low + high) / 2;
      (isCutAt(mid) ? high : low) = mid;
    }
    return std::pair{low, high};
  };
  // Offered less than a line even at the smallest scale, as a stack's probe offers, the text is
  // settled by one measurement there.
  if (tooTall(minimum * metrics.size.height / std::max(1, metrics.lineCount))) {
    FittedText smallest = measureAt(minimum);
    if (isCut(smallest)) return keepLinesThatFit(std::move(smallest), height, measurer);
  }
  for (int round = 0; round < estimatedRounds; ++round) {
    const auto [low, high] = bisect(estimatedCut);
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
    // A higher scale that fits settles the lower one too; only a cut one leaves it open.
    if (!highConfirmed && !isCut(measureAt(high))) continue;
    FittedText atLow = measureAt(low);
    if (!isCut(atLow)) return atLow;
  }
  const double low = bisect(measuredCut).first;
  if (low == minimum) return keepLinesThatFit(measureAt(minimum), height, measurer);
  return measureAt(low);
}

}  // namespace platform::ui
