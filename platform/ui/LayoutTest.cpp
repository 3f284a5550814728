#include "platform/ui/Layout.h"

#include <gtest/gtest.h>

#include "platform/ui/FakeTextMeasurer.h"
#include "platform/ui/UI.h"

namespace platform::ui {
namespace {

// With the fake measurer a 10-point glyph is 6 wide and a line 12 high, baseline at 9.
Text word(std::string_view text, double size = 10) { return Text(text).font(Font::system(size)); }

LayoutResult lay(const View& root, Size size, Environment env = {}) {
  FakeTextMeasurer measurer;
  return layout(root, size, env, measurer);
}

Rect frameOf(const LayoutResult& r, std::string_view tag) {
  const auto f = r.frame(tag);
  EXPECT_TRUE(f.has_value()) << tag;
  return f.value_or(Rect{});
}

TEST(LayoutTest, RootIsCentredAndTextTakesItsOwnSize) {
  const auto r = lay(word("abcd").tag("t"), {100, 50});
  EXPECT_EQ(frameOf(r, "t"), Rect(38, 19, 24, 12));
}

TEST(LayoutTest, VStackSpacersShareTheRestEquallyAndRespectMinimums) {
  const auto r = lay(
      VStack(HorizontalAlignment::leading, 0,
             {word("ab").tag("a"), Spacer(0), word("abcd").tag("b"), Spacer(0), word("a").tag("c")})
          .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::leading})
          .tag("stack"),
      {100, 100});
  EXPECT_EQ(frameOf(r, "a"), Rect(0, 0, 12, 12));
  EXPECT_EQ(frameOf(r, "b"), Rect(0, 44, 24, 12));  // (100 - 36) / 2 above and below
  EXPECT_EQ(frameOf(r, "c"), Rect(0, 88, 6, 12));

  // Too little room: the spacer keeps its minimum and the stack overflows.
  const auto tight = lay(
      VStack(HorizontalAlignment::leading, 0, {word("a").tag("a"), Spacer(30), word("b").tag("b")}),
      {50, 40});
  EXPECT_EQ(frameOf(tight, "b").minY() - frameOf(tight, "a").maxY(), 30);
}

TEST(LayoutTest, HStackDefaultSpacingIsEightBetweenEveryPair) {
  const auto r = lay(HStack({word("ab").tag("a"), Spacer(4).tag("s"), word("abc").tag("b")})
                         .frame({.maxWidth = infinity, .alignment = Alignment::leading}),
                     {100, 20});
  EXPECT_EQ(frameOf(r, "a").minX(), 0);
  EXPECT_EQ(frameOf(r, "s"), Rect(20, 10, 54, 0));  // no height, centred on the row
  EXPECT_EQ(frameOf(r, "b"), Rect(82, 4, 18, 12));
}

TEST(LayoutTest, EmptyChildrenTakeNoSpacingAndGroupsSplice) {
  const auto r = lay(
      HStack(VerticalAlignment::top, 10,
             {word("a").tag("a"), EmptyView(), Group({word("b").tag("b"), word("c").tag("c")})}),
      {200, 20});
  EXPECT_EQ(frameOf(r, "b").minX() - frameOf(r, "a").maxX(), 10);
  EXPECT_EQ(frameOf(r, "c").minX() - frameOf(r, "b").maxX(), 10);
}

TEST(LayoutTest, EqualFlexibleColumnsSplitEvenly) {
  const auto column = [](std::string tag) {
    return View(Color::black()).frame({.maxWidth = infinity}).tag(std::move(tag));
  };
  const auto r = lay(HStack(VerticalAlignment::top, 28,
                            {column("left"), column("right").padding(Edge::leading, 14)}),
                     {300, 50});
  EXPECT_EQ(frameOf(r, "left").width(), 136);
  EXPECT_EQ(frameOf(r, "right"), Rect(178, 0, 122, 50));
}

TEST(LayoutTest, LessFlexibleChildrenAreOfferedSpaceFirst) {
  // The fixed square takes its 30; the text is then offered all that is left and keeps one line.
  const auto r = lay(HStack(VerticalAlignment::top, 0,
                            {word("abcdefghij").lineLimit(1).tag("t"),
                             View(Color::black()).frame(30, 30).tag("box")}),
                     {90, 50});
  EXPECT_EQ(frameOf(r, "t").width(), 60);
  EXPECT_EQ(frameOf(r, "box").minX(), 60);
}

TEST(LayoutTest, FramesFixAndClampWithAlignment) {
  const auto r = lay(
      VStack(HorizontalAlignment::leading, 0,
             {word("ab").frame({.width = 116, .alignment = Alignment::leading}).tag("fixed"),
              word("ab").frame({.width = 50, .alignment = Alignment::trailing}).tag("trailing"),
              View(Color::black()).frame(14, 1).tag("rule"),
              word("ab")
                  .frame({.maxWidth = infinity, .maxHeight = 40, .alignment = Alignment::bottom})
                  .tag("flex")}),
      {200, 200});
  const Rect fixed = frameOf(r, "fixed");
  EXPECT_EQ(fixed.size, (Size{116, 12}));
  EXPECT_EQ(r.texts("fixed")[0]->frame.minX(), fixed.minX());
  EXPECT_EQ(r.texts("trailing")[0]->frame.maxX(), frameOf(r, "trailing").maxX());
  EXPECT_EQ(frameOf(r, "rule").size, (Size{14, 1}));
  const Rect flex = frameOf(r, "flex");
  EXPECT_EQ(flex.size, (Size{200, 40}));
  EXPECT_EQ(r.texts("flex")[0]->frame, Rect(flex.midX() - 6, flex.maxY() - 12, 12, 12));
}

TEST(LayoutTest, PaddingOnChosenEdges) {
  const auto r = lay(word("ab")
                         .tag("t")
                         .padding(Edge::horizontal, 10)
                         .padding(Edge::vertical, 5)
                         .padding(Edge::top, 8)
                         .tag("outer"),
                     {100, 100});
  const Rect outer = frameOf(r, "outer");
  EXPECT_EQ(outer.size, (Size{32, 30}));
  EXPECT_EQ(frameOf(r, "t").origin, (Point{outer.minX() + 10, outer.minY() + 13}));
}

TEST(LayoutTest, OverlayAndBackgroundAreSizedToTheBase) {
  const auto r = lay(VStack(HorizontalAlignment::leading, 0, {word("ab"), word("abcdef")})
                         .frame({.width = 116, .alignment = Alignment::leading})
                         .overlay(Rectangle().fill(Color::black()).frame({.width = 1}).tag("rule"),
                                  Alignment::leading)
                         .background(Capsule().fill(Color::white()).tag("capsule"))
                         .tag("column"),
                     {300, 100});
  const Rect column = frameOf(r, "column");
  EXPECT_EQ(frameOf(r, "rule"), Rect(column.minX(), column.minY(), 1, 24));
  EXPECT_EQ(frameOf(r, "capsule"), column);
  // The background is drawn first.
  const auto& layers = r.find("column")->children[0].children;
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0].tag, "capsule");
}

TEST(LayoutTest, FirstTextBaselineAlignsTextsOfDifferentSizes) {
  const auto r = lay(HStack(VerticalAlignment::firstTextBaseline, 8,
                            {word("n", 11).tag("small"), word("zh", 19).lineLimit(2).tag("big")})
                         .tag("row"),
                     {200, 100});
  const Rect small = frameOf(r, "small"), big = frameOf(r, "big");
  EXPECT_DOUBLE_EQ(small.minY() + 9.9, big.minY() + 17.1);
  EXPECT_DOUBLE_EQ(frameOf(r, "row").height(), 22.8);
}

TEST(LayoutTest, TextWrapsByWordsAndCutsWithEllipsisAtItsLineLimit) {
  const auto r = lay(VStack({word("aa bb cc dd ee").lineLimit(2).frame({.width = 30}).tag("two"),
                             word("今日待刻今日待刻").frame({.width = 35}).tag("cjk")}),
                     {100, 200});
  const auto* two = r.texts("two")[0];
  EXPECT_EQ(two->textMetrics.lineCount, 2);
  EXPECT_TRUE(two->textMetrics.truncated);
  const auto* cjk = r.texts("cjk")[0];
  EXPECT_EQ(cjk->textMetrics.lineCount, 3);  // three ideographs of 10 per line
  EXPECT_FALSE(cjk->textMetrics.truncated);
}

TEST(LayoutTest, TextShrinksToItsMinimumScaleBeforeItIsCut) {
  const auto fits =
      lay(word("abcdefghij").lineLimit(1).minimumScaleFactor(0.5).frame({.width = 45}).tag("t"),
          {100, 100});
  const auto* t = fits.texts("t")[0];
  EXPECT_FALSE(t->textMetrics.truncated);
  EXPECT_NEAR(t->text.runs[0].font.size, 7.5, 0.01);

  const auto cut =
      lay(word("abcdefghij").lineLimit(1).minimumScaleFactor(0.5).frame({.width = 20}).tag("t"),
          {100, 100});
  const auto* c = cut.texts("t")[0];
  EXPECT_TRUE(c->textMetrics.truncated);
  EXPECT_DOUBLE_EQ(c->text.runs[0].font.size, 5);
}

TEST(LayoutTest, TextKeepsTheWholeLinesThatFitTheHeightItIsOffered) {
  // Three lines of 12 when it may take them all.
  const Text text = word("aa bb cc");
  const struct {
    double height;
    int lines;
    bool truncated;
  } cases[] = {{40, 3, false}, {36, 3, false}, {30, 2, true},
               {12, 1, true},  {5, 1, true},   {0, 1, true}};
  for (const auto& c : cases) {
    const auto r = lay(text.frame({.width = 12, .height = c.height}).tag("t"), {100, 100});
    const auto* t = r.texts("t").at(0);
    SCOPED_TRACE(c.height);
    EXPECT_EQ(t->textMetrics.lineCount, c.lines);
    EXPECT_EQ(t->textMetrics.truncated, c.truncated);
    EXPECT_EQ(t->frame.height(), 12 * c.lines);
    // What is drawn is what was measured: the request carries the lines kept.
    if (c.truncated) {
      EXPECT_EQ(t->text.lineLimit, c.lines);
    }
  }

  // With a minimum scale factor the text first shrinks: both lines fit 1.5 lines' height at 0.75.
  const auto shrunk =
      lay(word("aaaa bbbb").minimumScaleFactor(0.5).frame({.width = 40, .height = 18}).tag("t"),
          {100, 100});
  const auto* s = shrunk.texts("t").at(0);
  EXPECT_EQ(s->textMetrics.lineCount, 2);
  EXPECT_FALSE(s->textMetrics.truncated);
  EXPECT_NEAR(s->text.runs[0].font.size, 7.5, 0.01);
  EXPECT_LE(s->frame.height(), 18);
}

TEST(LayoutTest, StackShortOfHeightTakesLinesFromTheLowestTextFirst) {
  // A 20-high box, a text of three lines and one of two below it (12 a line), a spacer of at least
  // 10. The lower text is the less flexible one, so it is offered its share first, yet it is the
  // one that gives up lines while the text above keeps its own.
  const auto stack = [](double height) {
    return VStack(HorizontalAlignment::leading, 0,
                  {View(Color::black()).frame({.height = 20}).tag("box"),
                   word("aa bb cc").frame({.width = 12}).tag("upper"),
                   word("aa bb").frame({.width = 12}).tag("lower"), Spacer(10).tag("spacer")})
        .frame({.height = height, .alignment = Alignment::top});
  };
  const struct {
    double height;
    int upper, lower;
  } cases[] = {{90, 3, 2}, {100, 3, 2}, {78, 3, 1}, {70, 2, 1}, {66, 2, 1}, {49, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    const auto r = lay(stack(c.height), {100, 200});
    EXPECT_EQ(r.texts("upper").at(0)->textMetrics.lineCount, c.upper);
    EXPECT_EQ(r.texts("lower").at(0)->textMetrics.lineCount, c.lower);
    EXPECT_EQ(frameOf(r, "box").height(), 20);
    const Rect lower = frameOf(r, "lower"), spacer = frameOf(r, "spacer");
    EXPECT_EQ(spacer.minY(), lower.maxY());
    EXPECT_GE(spacer.height(), 10);
    // Only when even one line each cannot fit does the stack reach past its height.
    const double bottom = frameOf(r, "box").minY() + c.height;
    EXPECT_EQ(spacer.maxY() <= bottom, 20 + 12 + 12 + 10 <= c.height);
  }
}

TEST(LayoutTest, HidingOverflowLeavesOutWholeWhatDoesNotFit) {
  // One line each, a rule of 2 below "a": "c" crosses the edge at 30, "d" and the last rule lie
  // below it.
  const auto r = lay(VStack(HorizontalAlignment::leading, 0,
                            {word("a"), View(Color::black()).frame({.height = 2}), word("b"),
                             word("c"), word("d"), View(Color::black()).frame({.height = 2})})
                         .hidingOverflow()
                         .frame({.height = 30, .alignment = Alignment::top})
                         .tag("box"),
                     {100, 100});
  EXPECT_EQ(frameOf(r, "box").height(), 30);
  std::vector<std::string> texts;
  for (const auto* t : r.texts("box")) texts.push_back(t->text.plainText());
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "b"}));
  int shapes = 0;
  r.root.forEach([&](const DisplayNode& n) { shapes += n.kind == DisplayNode::Kind::shape; });
  EXPECT_EQ(shapes, 1);
}

// A column hiding its overflow lays out only the rows that begin within it, and draws those as it
// draws them in a list of just a few more.
TEST(LayoutTest, ColumnHidingOverflowLaysOutOnlyTheRowsThatCanShow) {
  struct Counting : TextMeasurer {
    TextMetrics measure(const TextRequest& request) override {
      ++layouts;
      return fake.measure(request);
    }
    FakeTextMeasurer fake;
    int layouts = 0;
  };
  const auto column = [](std::size_t rows) {
    std::vector<View> children;
    for (std::size_t i = 0; i < rows; ++i)
      children.push_back(word("row " + std::to_string(i)).lineLimit(2).tag("row"));
    return VStack(HorizontalAlignment::leading, 4, std::move(children)).hidingOverflow();
  };
  Counting few, many;
  const auto shown = layout(column(8), {100, 50}, {}, few);
  const auto all = layout(column(20000), {100, 50}, {}, many);
  std::vector<Rect> expected, got;
  for (const auto* text : shown.texts()) expected.push_back(text->frame);
  for (const auto* text : all.texts()) got.push_back(text->frame);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(got.size(), 3U);  // rows of 12 with 4 between: the fourth would end at 60
  EXPECT_LE(many.layouts, few.layouts);
}

TEST(LayoutTest, EnvironmentFlowsToTextsInsideContainers) {
  const Color red(1, 0, 0), blue(0, 0, 1);
  const auto r = lay(HStack({Text("a").foregroundColor(red) + Text("b"),
                             Text("Vorn").textCase(TextCase::uppercase)})
                         .font(Font::system(13, Font::Weight::regular, Font::Design::serif))
                         .foregroundColor(blue)
                         .lineLimit(1),
                     {200, 50}, Environment{.colorScheme = ColorScheme::dark});
  const auto texts = r.texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->text.runs[0].color, red);
  EXPECT_EQ(texts[0]->text.runs[1].color, blue);
  EXPECT_EQ(texts[0]->text.runs[1].font.design, Font::Design::serif);
  EXPECT_EQ(texts[0]->text.lineLimit, 1);
  EXPECT_EQ(texts[1]->text.plainText(), "VORN");
}

TEST(LayoutTest, GeometryReaderMaskAndWidgetChrome) {
  const auto ink = word("abcd", 20)
                       .mask(GeometryReader([](const GeometryProxy& g) {
                               return View(Rectangle().fill(Color::black()))
                                   .frame({.height = 55 * g.size.height / 100})
                                   .tag("fill")
                                   .frame({.maxWidth = infinity,
                                           .maxHeight = infinity,
                                           .alignment = Alignment::bottom});
                             }),
                             Alignment::bottom)
                       .tag("ink");
  const auto r = lay(
      ink.containerBackground(View(Color::white()).tag("paper")).widgetURL("vorn://x"), {170, 170});
  EXPECT_EQ(r.widgetURL, "vorn://x");
  EXPECT_EQ(frameOf(r, "paper"), Rect(0, 0, 170, 170));
  const Rect word = frameOf(r, "ink");
  const auto* group = r.find("ink");
  ASSERT_TRUE(group->children[0].mask);
  const auto* fill = group->children[0].mask->find("fill");
  ASSERT_NE(fill, nullptr);
  EXPECT_DOUBLE_EQ(fill->frame.height(), 13.2);
  EXPECT_DOUBLE_EQ(fill->frame.maxY(), word.maxY());
  EXPECT_DOUBLE_EQ(fill->frame.width(), word.width());
}

TEST(LayoutTest, SymbolsAreSizedByTheFontAndTintedWithTheForeground) {
  const Color green(0, 1, 0);
  const auto r = lay(Image::systemName("checkmark")
                         .font(Font::system(15, Font::Weight::semibold))
                         .foregroundColor(green)
                         .tag("check"),
                     {100, 100});
  const auto* check = r.find("check");
  EXPECT_NEAR(frameOf(r, "check").width(), 15, 0.01);
  bool tinted = false;
  check->forEach([&](const DisplayNode& n) {
    tinted |= n.kind == DisplayNode::Kind::shape && n.paint.color == green;
  });
  EXPECT_TRUE(tinted);
  EXPECT_EQ(lay(Image::systemName("no.such.symbol").tag("x"), {50, 50}).frame("x")->size,
            (Size{0, 0}));
}

}  // namespace
}  // namespace platform::ui
