#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "VornWidgetUI/VornedWordViewFixture.h"
#include "platform/foundation/Text.h"

// Fontconfig keeps its parsed configuration for the life of the process and Cairo its pools; the
// leak checker would report those caches, which are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT: the sanitizer's hook
  return "leak:libcairo.so\nleak:libfontconfig.so\n";
}

namespace vorn {
namespace {

using Pixel = ui::Bitmap::Pixel;

Pixel pixelOf(const ui::Color& c) {
  const auto v = [](double x) { return static_cast<std::uint8_t>(std::lround(x * 255)); };
  return {v(c.red), v(c.green), v(c.blue), v(c.alpha)};
}

// `color` at `opacity` over the opaque `below`.
Pixel blended(const ui::Color& color, double opacity, Pixel below) {
  const auto mix = [&](double c, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::lround(c * 255 * opacity + b * (1 - opacity)));
  };
  return {mix(color.red, below.r), mix(color.green, below.g), mix(color.blue, below.b), 255};
}

int distance(Pixel a, Pixel b) {
  return std::max(
      {std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

class VornedWordViewRenderTest
    : public ::testing::TestWithParam<std::tuple<ui::WidgetFamily, ui::ColorScheme>> {
 protected:
  platform::ScopedCurrentTimeZone zone{"Asia/Shanghai"};
};

// "HHHH" at 55 per cent: the stems are ink below the cut and faint above it.
TEST_P(VornedWordViewRenderTest, PaperCornerAndTheInkAndFaintPartsOfTheWord) {
  const auto [family, scheme] = GetParam();
  const Palette& palette = scheme == ui::ColorScheme::dark ? Palette::dark() : Palette::light();
  const VornedEntry entry = testing::entryIn(WidgetState::progress,
                                             testing::FocusWord("HHHH", "/a/", "/b/", "g", {}, {}));
  const ui::LayoutResult layout = testing::realLayout(entry, family, scheme);
  const ui::Bitmap bitmap = ui::renderBitmap(layout, 2);
  const ui::Size size = testing::sizeOf(family);
  ASSERT_EQ(bitmap.width, static_cast<int>(size.width * 2));
  ASSERT_EQ(bitmap.height, static_cast<int>(size.height * 2));
  EXPECT_EQ(layout.widgetURL, "vorn://review/today");

  // The bottom-trailing corner lies beyond the glow's reach.
  EXPECT_EQ(bitmap.at(size.width - 0.25, size.height - 0.25), pixelOf(palette.paper));

  // The glow near the top edge, a tenth of the height below its centre.
  const bool dark = scheme == ui::ColorScheme::dark;
  const ui::Color glow = dark ? colorFromHex("#FFEED2") : colorFromHex("#D6C4A8");
  const double glowOpacity = (dark ? 0.06 : 0.22) * (1 - (0.1 * size.height + 0.25) / 220);
  EXPECT_LE(distance(bitmap.at(0.18 * size.width, 0.25),
                     blended(glow, glowOpacity, pixelOf(palette.paper))),
            2);

  const auto word = layout.texts("word");
  ASSERT_EQ(word.size(), 2U);
  const ui::Rect box = word[1]->frame;
  const double fontSize = word[1]->text.runs[0].font.size;
  const double baseline = box.minY() + word[1]->textMetrics.firstBaseline;
  const double cut = box.maxY() - 0.55 * box.height();
  const double capTop = baseline - 0.65 * fontSize;
  ASSERT_LT(capTop, cut);
  ASSERT_LT(cut, baseline);
  const double inkRow = (cut + baseline) / 2, faintRow = (capTop + cut) / 2;

  // The stem: the point of the ink row that differs most from the paper.
  const Pixel background = bitmap.at(box.minX() + 1, box.minY() + 1);
  double stemX = box.minX();
  int most = -1;
  for (double x = box.minX(); x < box.maxX(); x += 0.5) {
    const int d = distance(bitmap.at(x, inkRow), background);
    if (d > most) most = d, stemX = x;
  }
  EXPECT_LE(distance(bitmap.at(stemX, inkRow), pixelOf(palette.ink)), 2)
      << "ink at " << stemX << "," << inkRow;
  const Pixel above = bitmap.at(stemX, box.minY() + 1);
  EXPECT_LE(distance(bitmap.at(stemX, faintRow), blended(palette.faint, 0.5, above)), 3)
      << "faint at " << stemX << "," << faintRow;
}

// The example gives up the lines that do not fit: below its last line down to the rule there is
// only paper, where a line cut through would leave the tops of its letters.
TEST(VornedWordViewLargeRenderTest, NothingOfATextLiesBetweenItsLastWholeLineAndTheRule) {
  const platform::ScopedCurrentTimeZone zone{"Asia/Shanghai"};
  const Pixel paper = pixelOf(Palette::light().paper);
  for (const WidgetState state : {WidgetState::progress, WidgetState::done}) {
    SCOPED_TRACE(state.rawValue());
    const ui::LayoutResult layout = testing::realLayout(
        testing::entryIn(state, testing::wordWithLongTexts()), ui::WidgetFamily::systemLarge);
    const ui::Rect example = layout.texts("example").at(0)->frame;
    const ui::Rect rule = layout.frame("footRule").value();
    ASSERT_LE(example.maxY() + 12, rule.minY() + 1e-9);
    const ui::Bitmap bitmap = ui::renderBitmap(layout, 2);
    // Pixels other than paper in the device rows lying wholly between `top` and `bottom`.
    const auto strays = [&](double top, double bottom) {
      int count = 0;
      for (double y = std::ceil(top * 2) / 2; y + 0.5 <= bottom; y += 0.5) {
        for (double x = 20; x < 344; x += 0.5) count += distance(bitmap.at(x, y), paper) > 1;
      }
      return count;
    };
    EXPECT_GT(strays(example.maxY() - 10, example.maxY()), 0) << "the last line is drawn";
    EXPECT_EQ(strays(example.maxY(), rule.minY()), 0);
  }
}

// A word far too long for any widget (past the 2.1 million points Pango's units hold, at 1,000,000
// letters) shrinks to half its size and is cut with "…" on its line, inside the margins: the
// padding beside it holds only what it holds beside a one-letter word.
TEST(VornedWordViewLongWordRenderTest, ShrinksToHalfItsSizeAndIsCutInsideTheMargins) {
  const platform::ScopedCurrentTimeZone zone{"Asia/Shanghai"};
  const auto entryWith = [](std::string word) {
    return testing::entryIn(WidgetState::progress,
                            testing::FocusWord(std::move(word), "/a/", "/b/", "g", {}, {}));
  };
  for (const ui::WidgetFamily family : testing::widgetFamilies()) {
    const ui::Size size = testing::sizeOf(family);
    const double padding =
        family == ui::WidgetFamily::systemSmall || family == ui::WidgetFamily::systemMedium ? 16
        : family == ui::WidgetFamily::systemLarge                                           ? 20
                                                                                            : 24;
    const ui::Bitmap reference = ui::renderBitmap(testing::realLayout(entryWith("a"), family), 2);
    for (const std::size_t letters : {300000, 1000000}) {
      SCOPED_TRACE(::testing::Message()
                   << letters << " letters, family " << static_cast<int>(family));
      const ui::LayoutResult layout =
          testing::realLayout(entryWith(std::string(letters, 'a')), family);
      const auto copies = layout.texts("word");
      ASSERT_EQ(copies.size(), 2U);
      const ui::Rect column = layout.frame("leftColumn")
                                  .value_or(ui::Rect(padding, padding, size.width - 2 * padding,
                                                     size.height - 2 * padding));
      for (const auto* copy : copies) {
        EXPECT_DOUBLE_EQ(copy->text.runs.at(0).font.size,
                         VornedWordView::wordFontSize(letters, family) / 2);
        EXPECT_TRUE(copy->textMetrics.truncated);
        EXPECT_GE(copy->frame.minX(), column.minX() - 1e-9);
        EXPECT_LE(copy->frame.maxX(), column.maxX() + 1e-9);
      }
      const ui::Rect word = copies[0]->frame;
      const ui::Bitmap bitmap = ui::renderBitmap(layout, 2);
      int strays = 0;
      for (double y = word.minY(); y < word.maxY(); y += 0.5) {
        for (double x = 0.25; x < padding; x += 0.5) {
          strays += bitmap.at(x, y) != reference.at(x, y);
          strays += bitmap.at(size.width - x, y) != reference.at(size.width - x, y);
        }
      }
      EXPECT_EQ(strays, 0);
    }
  }
}

// `text` with `run` before it and after each space or Chinese comma: before and between its words.
std::string withRuns(const std::string& text, const std::string& run) {
  std::string out = run;
  platform::text::forEachGrapheme(text, [&](std::string_view grapheme) {
    out += grapheme;
    if (grapheme == " " || grapheme == "；" || grapheme == "，") out += run;
  });
  return out;
}

// Texts captured from the web carry characters that draw nothing. Runs of them before and between
// the words of any text the widget shows leave the picture, ink and all, as it is without them.
TEST(VornedWordViewInvisibleRenderTest, RunsOfCharactersThatDrawNothingChangeNothingDrawn) {
  const platform::ScopedCurrentTimeZone zone{"Asia/Shanghai"};
  // The gloss and the first example take two lines where they show.
  const testing::FocusWord plain(
      "look up", "/lʊk ʌp/", "/lʊk ʌp/", "查阅；抬头看；好转，改善；拜访；某人",
      {{"phr. v.", "查阅，查找"}, {"phr. v.", "好转，改善"}},
      {{"Look the word up in the dictionary before you use it in a sentence.", "在词典里查一下。"},
       {"Things are looking up.", "情况在好转。"}});
  using Put = void (*)(testing::FocusWord&, const std::string&);
  const struct {
    const char* text;
    ui::WidgetFamily family;  // one that shows it
    Put put;
  } texts[] = {
      {"word", ui::WidgetFamily::systemSmall,
       [](testing::FocusWord& w, const std::string& run) { w.text = withRuns(w.text, run); }},
      {"pronunciations", ui::WidgetFamily::systemLarge,
       [](testing::FocusWord& w, const std::string& run) {
         w.ipaUk = withRuns(*w.ipaUk, run);
         w.ipaUs = withRuns(*w.ipaUs, run);
       }},
      {"gloss", ui::WidgetFamily::systemLarge,
       [](testing::FocusWord& w, const std::string& run) { w.gloss = withRuns(w.gloss, run); }},
      {"senses", ui::WidgetFamily::systemExtraLarge,
       [](testing::FocusWord& w, const std::string& run) {
         for (auto& sense : w.senses) sense = {withRuns(sense.pos, run), withRuns(sense.zh, run)};
       }},
      {"examples", ui::WidgetFamily::systemExtraLarge,
       [](testing::FocusWord& w, const std::string& run) {
         for (auto& example : w.examples)
           example = {withRuns(example.en, run), withRuns(example.zh, run)};
       }},
  };
  // A non-joiner or a joiner joins the cluster before it, so only a run of them before the first
  // word stands as a cluster of its own, and only the word, which is tracked, ever drew one alike.
  const struct {
    const char* name;
    const char* character;
    bool wordOnly;
  } characters[] = {{"zero-width space", "\u200B", false},
                    {"word joiner", "\u2060", false},
                    {"byte order mark", "\uFEFF", false},
                    {"zero-width non-joiner", "\u200C", true},
                    {"zero-width joiner", "\u200D", true}};
  const auto picture = [](const testing::FocusWord& word, ui::WidgetFamily family) {
    return ui::renderBitmap(
        testing::realLayout(testing::entryIn(WidgetState::progress, word), family), 2);
  };
  for (const auto& text : texts) {
    const ui::Bitmap reference = picture(plain, text.family);
    for (const auto& character : characters) {
      if (character.wordOnly && &text != &texts[0]) continue;
      std::string run;
      for (int i = 0; i < 1000; ++i) run += character.character;
      testing::FocusWord word = plain;
      text.put(word, run);
      const ui::Bitmap bitmap = picture(word, text.family);
      ASSERT_EQ(bitmap.pixels.size(), reference.pixels.size());
      std::size_t differing = 0;
      for (std::size_t i = 0; i < bitmap.pixels.size(); ++i)
        differing += bitmap.pixels[i] != reference.pixels[i];
      EXPECT_EQ(differing, 0U) << "runs of " << character.name << " in the " << text.text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFamilyAndScheme, VornedWordViewRenderTest,
                         ::testing::Combine(::testing::Values(ui::WidgetFamily::systemSmall,
                                                              ui::WidgetFamily::systemMedium,
                                                              ui::WidgetFamily::systemLarge,
                                                              ui::WidgetFamily::systemExtraLarge),
                                            ::testing::Values(ui::ColorScheme::light,
                                                              ui::ColorScheme::dark)));

}  // namespace
}  // namespace vorn
