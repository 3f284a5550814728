#include "platform/ui/TextFitting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/ui/FakeTextMeasurer.h"

namespace platform::ui {
namespace {

// The fake measurer with every glyph `pad` points wider than its size gives: a text no longer
// widens in proportion to its size, so estimates from the unscaled text err (either way).
class PaddedMeasurer : public TextMeasurer {
 public:
  explicit PaddedMeasurer(double pad) : pad_(pad) {}
  TextMetrics measure(const TextRequest& request) override {
    for (const auto& run : request.runs) sizes.insert(run.font.size);
    TextRequest padded = request;
    for (auto& run : padded.runs) run.tracking += pad_;
    return fake_.measure(padded);
  }
  std::set<double> sizes;

 private:
  double pad_;
  FakeTextMeasurer fake_;
};

// The fitting as first written: when cut or too tall, ten halvings of the scale on real
// measurements; then, when even the smallest scale is too tall, one line fewer at a time.
FittedText bisected(const std::vector<ResolvedRun>& runs, double width,
                    std::optional<double> height, const Environment& env, TextMeasurer& measurer) {
  const auto at = [&](double scale) {
    auto scaledRuns = runs;
    for (auto& run : scaledRuns) {
      run.font.size *= scale;
      run.tracking *= scale;
    }
    TextRequest request{scaledRuns, width, env.lineLimit};
    return FittedText{request, measurer.measure(request)};
  };
  const auto tooTall = [&](const FittedText& f) {
    return height && f.metrics.size.height > *height + 1e-9;
  };
  const auto cut = [&](const FittedText& f) { return f.metrics.truncated || tooTall(f); };
  const auto lessLines = [&](FittedText f) {
    for (int lines = f.metrics.lineCount - 1; lines >= 1 && tooTall(f); --lines) {
      f.request.lineLimit = lines;
      f.metrics = measurer.measure(f.request);
    }
    return f;
  };
  FittedText full = at(1);
  if (!cut(full)) return full;
  FittedText best = at(env.minimumScaleFactor);
  if (cut(best)) return lessLines(best);
  double low = env.minimumScaleFactor, high = 1;
  for (int step = 0; step < 10; ++step) {
    const double mid = (low + high) / 2;
    FittedText attempt = at(mid);
    if (cut(attempt)) {
      high = mid;
    } else {
      low = mid;
      best = attempt;
    }
  }
  return best;
}

std::vector<ResolvedRun> runsOf(std::string text, double size, double tracking = 0) {
  return {{std::move(text), Font::system(size), Color::black(), tracking}};
}

TEST(TextFittingTest, ShrinkingAndDroppingLinesChooseExactlyWhatRealMeasurementsChoose) {
  const std::vector<std::vector<ResolvedRun>> texts{runsOf("ephemeral", 28),
                                                    runsOf("刻入中 · 还剩 7 词", 10, 0.5),
                                                    runsOf("the beauty of the cherry blossom", 14)};
  for (const double pad : {0.0, 1.5, -1.0}) {
    for (const auto& runs : texts) {
      for (const std::optional<int> lineLimit : {std::optional<int>(1), std::optional<int>(2)}) {
        for (const double minimum : {0.3, 0.75, 1.0}) {
          for (const std::optional<double> height : {std::optional<double>(), {4.0}, {21.0}}) {
            for (double width = 0; width <= 260; width += 3.7) {
              Environment env;
              env.lineLimit = lineLimit;
              env.minimumScaleFactor = minimum;
              PaddedMeasurer measurer(pad), reference(pad);
              const FittedText got = fitText(runs, width, height, env, measurer);
              const FittedText want = bisected(runs, width, height, env, reference);
              SCOPED_TRACE(testing::Message() << runs.front().text << " pad " << pad << " lines "
                                              << *lineLimit << " minimum " << minimum << " height "
                                              << height.value_or(-1) << " width " << width);
              EXPECT_EQ(got.request, want.request);
              EXPECT_EQ(got.metrics.size, want.metrics.size);
              EXPECT_EQ(got.metrics.truncated, want.metrics.truncated);
              EXPECT_EQ(got.metrics.lineCount, want.metrics.lineCount);
            }
          }
        }
      }
    }
  }
}

// Each size costs the real measurer a font lookup: a text whose width follows its size needs the
// full size, the chosen one and the next step up, not one per halving.
TEST(TextFittingTest, ShrinkingMeasuresFewSizes) {
  PaddedMeasurer measurer(0);
  const FittedText fitted =
      fitText(runsOf("ephemeral", 28), 138, std::nullopt,
              Environment{.lineLimit = 1, .minimumScaleFactor = 0.5}, measurer);
  EXPECT_FALSE(fitted.metrics.truncated);
  EXPECT_LT(fitted.request.runs.front().font.size, 28);
  EXPECT_LE(measurer.sizes.size(), 3u);
}

// A measurer counting its layouts; `wrapsPast` makes its widths wrap round past that length, as
// 32-bit units do, so that a smaller text may measure wider.
class CountingMeasurer : public TextMeasurer {
 public:
  explicit CountingMeasurer(std::optional<double> wrapsPast = std::nullopt)
      : wrapsPast_(wrapsPast) {}
  TextMetrics measure(const TextRequest& request) override {
    ++layouts;
    TextMetrics metrics = fake_.measure(request);
    if (wrapsPast_ && !metrics.truncated) {
      TextRequest unbounded = request;
      unbounded.width.reset();
      const double natural = fake_.measure(unbounded).size.width;
      metrics.size.width = std::fmod(natural, *wrapsPast_);
      metrics.truncated = request.width && metrics.size.width > *request.width;
    }
    return metrics;
  }
  int layouts = 0;

 private:
  std::optional<double> wrapsPast_;
  FakeTextMeasurer fake_;
};

// A word far too long for its line takes a few layouts, and even when the measurer's answers do
// not shrink with the text the fitting ends within a bound.
TEST(TextFittingTest, AWordFarTooLongForItsLineTakesAFewLayouts) {
  const Environment env{.lineLimit = 1, .minimumScaleFactor = 0.5};
  const auto runs = runsOf(std::string(20000, 'a'), 44);
  CountingMeasurer linear;
  const FittedText fitted = fitText(runs, 300, std::nullopt, env, linear);
  EXPECT_TRUE(fitted.metrics.truncated);
  EXPECT_EQ(fitted.request.runs.front().font.size, 22);
  EXPECT_LE(linear.layouts, 4);

  CountingMeasurer wrapping(100000);
  fitText(runs, 300, std::nullopt, env, wrapping);
  EXPECT_LE(wrapping.layouts, 16);
}

}  // namespace
}  // namespace platform::ui
