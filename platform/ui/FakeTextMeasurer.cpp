#include "platform/ui/FakeTextMeasurer.h"

#include <algorithm>

#include "platform/foundation/Text.h"
#include "platform/ui/InvisibleText.h"

namespace platform::ui {

namespace {

bool isWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF) ||
         (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
         (c >= 0x20000 && c <= 0x3FFFF);
}

struct Glyph {
  double advance;
  double fontSize;
  bool space;
  bool wide;
};

// One entry per grapheme cluster of every run, in order.
std::vector<Glyph> glyphs(const TextRequest& request) {
  std::vector<Glyph> out;
  for (const auto& run : request.runs) {
    for (const auto& grapheme : platform::text::graphemes(run.text)) {
      // As in Pango, what draws nothing advances nothing, and no tracking follows it.
      if (drawsNothing(grapheme)) {
        out.push_back({0, run.font.size, false, false});
        continue;
      }
      const char32_t c = platform::text::scalars(grapheme).front();
      const bool wide = isWide(c);
      const double em = wide ? FakeTextMeasurer::wideAdvanceEm : FakeTextMeasurer::advanceEm;
      out.push_back(
          {em * run.font.size + run.tracking, run.font.size, c == U' ' || c == U'\t', wide});
    }
  }
  return out;
}

struct Line {
  std::size_t begin, end;
};

std::vector<Line> wrap(const std::vector<Glyph>& g, std::optional<double> width) {
  std::vector<Line> lines;
  const std::size_t n = g.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t begin = i;
    double used = 0;
    std::size_t lastBreak = begin;
    while (i < n) {
      const bool breakBefore = i > begin && (g[i - 1].space || g[i - 1].wide || g[i].wide);
      if (breakBefore) lastBreak = i;
      // Trailing spaces may hang past the edge, as in most line breakers.
      if (width && !g[i].space && used + g[i].advance > *width + 1e-9 && i > begin) {
        if (lastBreak > begin) i = lastBreak;
        break;
      }
      used += g[i].advance;
      ++i;
    }
    lines.push_back({begin, i});
  }
  if (lines.empty()) lines.push_back({0, 0});
  return lines;
}

double lineWidth(const std::vector<Glyph>& g, Line line) {
  std::size_t end = line.end;
  while (end > line.begin && g[end - 1].space) --end;
  double w = 0;
  for (std::size_t i = line.begin; i < end; ++i) w += g[i].advance;
  return w;
}

double largestFont(const std::vector<Glyph>& g, Line line, double fallback) {
  double size = line.begin < line.end ? 0 : fallback;
  for (std::size_t i = line.begin; i < line.end; ++i) size = std::max(size, g[i].fontSize);
  return size;
}

}  // namespace

TextMetrics FakeTextMeasurer::measure(const TextRequest& request) {
  const auto g = glyphs(request);
  const double firstSize =
      request.runs.empty() ? Font::body().size : request.runs.front().font.size;
  auto lines = wrap(g, request.width);
  TextMetrics metrics;
  std::vector<double> widths;
  if (request.lineLimit && *request.lineLimit > 0 &&
      lines.size() > static_cast<std::size_t>(*request.lineLimit)) {
    lines.resize(static_cast<std::size_t>(*request.lineLimit));
    metrics.truncated = true;
  }
  if (!metrics.truncated && request.width && lines.size() == 1 &&
      lineWidth(g, lines[0]) > *request.width + 1e-9) {
    metrics.truncated = true;  // a single glyph wider than the line
  }
  for (const auto& line : lines) widths.push_back(lineWidth(g, line));
  if (metrics.truncated && request.width) {
    // The last line keeps what fits before an ellipsis of the size of the text where it is cut.
    Line& last = lines.back();
    const double ellipsis = advanceEm * (last.end > 0 ? g[last.end - 1].fontSize : firstSize);
    double used = 0;
    std::size_t end = last.begin;
    while (end < g.size() && used + g[end].advance + ellipsis <= *request.width + 1e-9)
      used += g[end++].advance;
    widths.back() = used + ellipsis;
  }
  double height = 0, widest = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    height += lineHeight_ * largestFont(g, lines[i], firstSize);
    widest = std::max(widest, widths[i]);
  }
  if (request.width) widest = std::min(widest, *request.width);
  metrics.size = {widest, height};
  metrics.firstBaseline = baselineEm * largestFont(g, lines[0], firstSize);
  metrics.lineCount = static_cast<int>(lines.size());
  return metrics;
}

}  // namespace platform::ui
