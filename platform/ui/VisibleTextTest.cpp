#include "platform/ui/VisibleText.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/Text.h"
#include "platform/ui/FakeTextMeasurer.h"
#include "platform/ui/InvisibleText.h"
#include "platform/ui/TextFitting.h"

namespace platform::ui {
namespace {

std::size_t bytesOf(const TextContent& content) {
  std::size_t bytes = 0;
  for (const auto& run : content.runs) bytes += run.text.size();
  return bytes;
}

// Long texts of each kind, cut to what a 364 by 382 picture can show, lay out in every box within
// it exactly as the whole texts do wherever their lines are bounded, and what is kept is a small
// part of them.
TEST(VisibleTextTest, WhatIsLeftOutNeverShows) {
  std::string marks = "e", lines, sentence;
  for (int i = 0; i < 20000; ++i) marks += "\u0301";
  for (int i = 0; i < 20000; ++i) lines += "x\n";
  for (int i = 0; i < 3000; ++i) sentence += "word 词 ";
  // The fake measurer knows no paragraphs, so the lines are checked only for what is kept.
  const std::string texts[] = {std::string(30000, 'a'), marks, sentence};
  for (const std::optional<double> width : {std::optional<double>(), {0.0}, {364.0}}) {
    const TextContent kept =
        visiblePart({{TextRun{.text = lines}}}, Environment{}, width, std::nullopt, {364, 382})
            .content;
    EXPECT_LT(bytesOf(kept), 30000U);
  }
  const Size canvas{364, 382};
  FakeTextMeasurer measurer;
  for (const auto& text : texts) {
    const TextContent whole{{TextRun{.text = text, .font = Font::system(15)}}};
    for (const std::optional<int> lineLimit : {std::optional<int>(), {1}, {3}}) {
      for (const double minimum : {0.5, 1.0}) {
        const Environment env{.lineLimit = lineLimit, .minimumScaleFactor = minimum};
        for (const std::optional<double> height : {std::optional<double>(), {0.0}, {40.0}}) {
          for (const double width : {0.0, 37.0, 364.0}) {
            SCOPED_TRACE(::testing::Message()
                         << text.substr(0, 8) << " lines " << lineLimit.value_or(0) << " minimum "
                         << minimum << " height " << height.value_or(-1) << " width " << width);
            const VisiblePart visible = visiblePart(whole, env, width, height, canvas);
            const TextContent& kept = visible.content;
            Environment keptEnv = env;
            if (visible.lineLimit) keptEnv.lineLimit = visible.lineLimit;
            EXPECT_LT(bytesOf(kept), 30000U);
            const FittedText want = fitText(resolveRuns(whole, env), width, height, env, measurer);
            const FittedText got =
                fitText(resolveRuns(kept, keptEnv), width, height, keptEnv, measurer);
            if (!lineLimit && !height) {
              // Every line counts towards the size; the kept ones still overflow the picture.
              EXPECT_GE(got.metrics.size.height, std::min(want.metrics.size.height, canvas.height));
              continue;
            }
            EXPECT_EQ(got.metrics.size, want.metrics.size);
            EXPECT_EQ(got.metrics.lineCount, want.metrics.lineCount);
            EXPECT_EQ(got.metrics.truncated, want.metrics.truncated);
            EXPECT_EQ(got.request.runs.at(0).font, want.request.runs.at(0).font);
          }
        }
        // On one line per paragraph, a kept line still runs past the picture's edge.
        const TextContent unwrapped =
            visiblePart(whole, env, std::nullopt, std::nullopt, canvas).content;
        EXPECT_LT(bytesOf(unwrapped), 30000U);
      }
    }
  }
}

// Characters that draw nothing take no room on a line: a text with runs of them keeps every
// character it shows without them, in order, and of a run past a line's share only a part; the
// characters on either side of a run stay parted as they were (a letter and a mark, two regional
// indicators, two Hangul jamo).
TEST(VisibleTextTest, RunsThatDrawNothingTakeNoRoomAndKeepTheirNeighboursApart) {
  const auto visibleClusters = [](const std::string& text) {
    std::vector<std::string> clusters;
    for (auto& grapheme : platform::text::graphemes(text)) {
      if (!drawsNothing(grapheme)) clusters.push_back(std::move(grapheme));
    }
    return clusters;
  };
  const auto repeated = [](const char* piece, int times) {
    std::string run;
    for (int i = 0; i < times; ++i) run += piece;
    return run;
  };
  for (const auto* piece : {"\u200B", "\u2060\u200C", "\uFEFF"}) {
    for (const int times : {10, 5000}) {
      const std::string run = repeated(piece, times);
      const std::string text = run + "a" + run + "\u0301 \U0001F1FA" + run + "\U0001F1F8 \u1100" +
                               run + "\u1161 word 词" + run + "\n" + run + "next line" + run;
      SCOPED_TRACE(::testing::Message() << times << " of " << piece);
      const auto shown = visibleClusters(text);
      for (const std::optional<double> width : {std::optional<double>(), {120.0}}) {
        const TextContent kept = visiblePart({{TextRun{.text = text, .font = Font::system(15)}}},
                                             Environment{}, width, std::nullopt, {364, 170})
                                     .content;
        EXPECT_EQ(visibleClusters(kept.plainText()), shown);
        EXPECT_LT(bytesOf(kept), 12000U);
      }
    }
  }
}

TEST(VisibleTextTest, AnOrdinaryTextIsKeptWhole) {
  const TextContent gloss{
      {TextRun{.text = "短暂的；转瞬即逝的"}, TextRun{.text = " /ɪˈfem(ə)rəl/"}}};
  const VisiblePart visible = visiblePart(gloss, Environment{}, 116.0, 20.0, {364, 170});
  EXPECT_EQ(visible.content, gloss);
  EXPECT_FALSE(visible.lineLimit);
}

}  // namespace
}  // namespace platform::ui
