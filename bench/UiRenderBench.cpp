// Laying out and drawing a medium-widget-sized tree of about forty views to a 2x PNG.
#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

#include "platform/ui/Renderer.h"
#include "platform/ui/UI.h"

namespace ui = platform::ui;

namespace {

ui::View row(int i) {
  return ui::HStack(
      ui::VerticalAlignment::firstTextBaseline, 8,
      {ui::Text("n.").font(
           ui::Font::system(11, ui::Font::Weight::medium, ui::Font::Design::monospaced)),
       ui::Text("释义 " + std::to_string(i))
           .font(ui::Font::system(15, ui::Font::Weight::regular, ui::Font::Design::serif))
           .lineLimit(2),
       ui::Spacer(4)});
}

ui::View tree() {
  const ui::Color ink(0.15, 0.13, 0.11), line(0.93, 0.91, 0.88), accent(0.74, 0.42, 0.26);
  const ui::Text word = ui::Text("engrave").font(
      ui::Font::system(40, ui::Font::Weight::semibold, ui::Font::Design::serif));
  const ui::View left =
      ui::VStack(ui::HorizontalAlignment::leading, 0,
                 {ui::HStack(ui::VerticalAlignment::center, 7,
                             {ui::Rectangle().fill(accent).frame(14, 1).opacity(0.55),
                              ui::Text("今日待刻 · 3 词")
                                  .font(ui::Font::system(10, ui::Font::Weight::medium,
                                                         ui::Font::Design::monospaced))
                                  .textCase(ui::TextCase::uppercase)}),
                  ui::Spacer(0),
                  ui::ZStack(ui::Alignment::topLeading,
                             {word.foregroundColor(line).opacity(0.5),
                              word.foregroundColor(ink).mask(
                                  ui::Rectangle().fill(ink).frame({.height = 20}),
                                  ui::Alignment::bottom)}),
                  ui::Spacer(0),
                  ui::HStack({ui::Rectangle().fill(accent).frame(7, 7), ui::Text("连续"),
                              ui::Text("12").monospacedDigit(), ui::Text("天")})})
          .frame({.maxWidth = ui::infinity, .alignment = ui::Alignment::leading});
  std::vector<ui::View> rows;
  for (int i = 0; i < 4; ++i) rows.push_back(row(i));
  const ui::View right =
      ui::VStack(ui::HorizontalAlignment::leading, 0, {ui::Group(rows), ui::Spacer(0)})
          .frame({.width = 116, .alignment = ui::Alignment::leading})
          .overlay(ui::Rectangle().fill(line).frame({.width = 1}), ui::Alignment::leading)
          .padding(ui::Edge::leading, 14);
  return ui::HStack(ui::VerticalAlignment::center, 18, {left, right})
      .padding(16)
      .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity})
      .containerBackground(
          ui::View(ui::Color(0.98, 0.98, 0.96))
              .overlay(ui::RadialGradient(
                           {ui::Color(0.84, 0.77, 0.66).opacity(0.22), ui::Color::clear()},
                           {0.18, -0.1}, 0, 220),
                       ui::Alignment::topLeading));
}

void BM_LayoutAndDrawMediumWidgetToPNG(benchmark::State& state) {
  const auto file = std::filesystem::temp_directory_path() / "vorn_ui_bench.png";
  for (auto _ : state) {
    const auto result = ui::layoutForRendering(tree(), {364, 170}, {});
    ui::renderPNG(result, file, 2);
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_LayoutAndDrawMediumWidgetToPNG)->Unit(benchmark::kMillisecond);

void BM_LayoutMediumWidget(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ui::layoutForRendering(tree(), {364, 170}, {}));
}
BENCHMARK(BM_LayoutMediumWidget)->Unit(benchmark::kMillisecond);

void BM_DrawMediumWidgetToBitmap(benchmark::State& state) {
  const auto result = ui::layoutForRendering(tree(), {364, 170}, {});
  for (auto _ : state) benchmark::DoNotOptimize(ui::renderBitmap(result, 2));
}
BENCHMARK(BM_DrawMediumWidgetToBitmap)->Unit(benchmark::kMillisecond);

}  // namespace
