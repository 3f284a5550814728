#include "platform/ui/PangoTextMeasurer.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <unicode/uchar.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "platform/foundation/Text.h"
#include "platform/ui/FamilyFontSet.h"
#include "platform/ui/InvisibleText.h"

namespace platform::ui {

namespace {

PangoWeight pangoWeight(Font::Weight w) {
  switch (w) {
    case Font::Weight::ultraLight: return PANGO_WEIGHT_ULTRALIGHT;
    case Font::Weight::thin: return PANGO_WEIGHT_THIN;
    case Font::Weight::light: return PANGO_WEIGHT_LIGHT;
    case Font::Weight::regular: return PANGO_WEIGHT_NORMAL;
    case Font::Weight::medium: return PANGO_WEIGHT_MEDIUM;
    case Font::Weight::semibold: return PANGO_WEIGHT_SEMIBOLD;
    case Font::Weight::bold: return PANGO_WEIGHT_BOLD;
    case Font::Weight::heavy: return PANGO_WEIGHT_HEAVY;
    case Font::Weight::black: return PANGO_WEIGHT_ULTRAHEAVY;
  }
  return PANGO_WEIGHT_NORMAL;
}

guint16 channel(double v) {
  return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
}

// Unhinted outlines and metrics with fractional positions: what is measured at 1x is drawn at 2x.
void configure(PangoContext* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context, FALSE);
  // Han characters take their Simplified Chinese forms from the CJK faces.
  pango_context_set_language(context, pango_language_from_string("zh-cn"));
}

void setRuns(PangoLayout* layout, const std::vector<ResolvedRun>& runs) {
  std::string text;
  PangoAttrList* attributes = pango_attr_list_new();
  for (const auto& run : runs) {
    const auto start = static_cast<guint>(text.size());
    text += run.text;
    const auto end = static_cast<guint>(text.size());
    if (start == end) continue;
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(
        desc, PangoTextMeasurer::families(static_cast<int>(run.font.design)));
    pango_font_description_set_absolute_size(desc, run.font.size * PANGO_SCALE);
    pango_font_description_set_weight(desc, pangoWeight(run.font.weight));
    pango_font_description_set_style(desc,
                                     run.font.isItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    std::vector<PangoAttribute*> list{
        pango_attr_font_desc_new(desc),
        pango_attr_foreground_new(channel(run.color.red), channel(run.color.green),
                                  channel(run.color.blue)),
        pango_attr_foreground_alpha_new(channel(run.color.alpha))};
    if (run.tracking != 0) {
      list.push_back(
          pango_attr_letter_spacing_new(static_cast<int>(std::lround(run.tracking * PANGO_SCALE))));
    }
    if (run.font.hasMonospacedDigits) list.push_back(pango_attr_font_features_new("tnum"));
    for (auto* a : list) {
      a->start_index = start;
      a->end_index = end;
      pango_attr_list_insert(attributes, a);
    }
    pango_font_description_free(desc);
  }
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  pango_layout_set_attributes(layout, attributes);
  pango_attr_list_unref(attributes);
}

// The runs up to byte `end` of their text, the last ending in "…".
std::vector<ResolvedRun> cutAt(const std::vector<ResolvedRun>& runs, std::size_t end) {
  std::vector<ResolvedRun> cut;
  std::size_t at = 0;
  for (const auto& run : runs) {
    if (at >= end && !cut.empty()) break;
    cut.push_back(run);
    if (end - std::min(end, at) < run.text.size()) cut.back().text.resize(end - at);
    at += run.text.size();
  }
  if (!cut.empty()) cut.back().text += "…";
  return cut;
}

// Pango keeps lengths in 32-bit integers of 1/1024 pt and its answers wrap past about 2.1 million
// points. A glyph is drawn at most `widestGlyphEm` of its size wide and its line at most that tall,
// so a text whose scalars could add up to more than half that range is cut to the part that cannot,
// ending in "…": what Pango measures and draws is then always what it answers.
constexpr double widestGlyphEm = 8;
constexpr double longestLength =
    static_cast<double>(std::numeric_limits<int>::max()) / PANGO_SCALE / 2;

std::vector<ResolvedRun> withinRange(const std::vector<ResolvedRun>& runs, bool& cut) {
  double length = 0;
  std::size_t at = 0;
  for (const auto& run : runs) {
    const double perScalar = widestGlyphEm * std::abs(run.font.size) + std::abs(run.tracking);
    for (std::size_t i = 0; i < run.text.size(); ++i) {
      // Each scalar begins with a byte that is not a continuation byte.
      if ((static_cast<unsigned char>(run.text[i]) & 0xC0) == 0x80) continue;
      length += perScalar;
      if (length > longestLength) {
        cut = true;
        return cutAt(runs, at + i);
      }
    }
    at += run.text.size();
  }
  return runs;
}

// True for a scalar the bidi algorithm passes over (bidi class BN): it steers no direction.
bool isBoundaryNeutral(char32_t c) {
  return u_charDirection(static_cast<UChar32>(c)) == U_BOUNDARY_NEUTRAL;
}

bool isBoundaryNeutral(std::string_view grapheme) {
  const std::u32string scalars = platform::text::scalars(grapheme);
  return std::all_of(scalars.begin(), scalars.end(),
                     [](char32_t c) { return isBoundaryNeutral(c); });
}

// What Pango lays out of a run without tracking. A word joiner or a byte order mark does nothing
// but forbid a break beside it, and a character that draws nothing after white space can neither
// join, part nor offer a break there but keeps the space from hanging past a line's end: each is
// left out, so that a run of them between words breaks and draws as the words alone. Elsewhere a
// zero-width space still offers its break and a non-joiner parts what it parts.
// `afterSpace` carries over from the run before.
std::string withoutIdleInvisibles(std::string_view text, bool& afterSpace) {
  std::string out;
  out.reserve(text.size());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t offset = 0; offset < length;) {
    const int32_t start = offset;
    UChar32 c = 0;
    U8_NEXT(text.data(), offset, length, c);
    if (c == 0x2060 || c == 0xFEFF) continue;
    const auto scalar = static_cast<char32_t>(c);
    if (afterSpace && c >= 0 && drawsNothing(scalar) && isBoundaryNeutral(scalar)) continue;
    afterSpace = c >= 0 && u_isUWhiteSpace(c);
    out.append(
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)));
  }
  return out;
}

// What Pango lays out of a tracked run, appended to `out`. Pango's letter spacing spaces every
// cluster of its range, those that draw nothing too, and takes the spacing off a line's ends only
// where that range reaches them; a range of its own is shaped apart from its neighbours, unkerned.
// So the clusters that draw nothing and steer no direction are left out (tracking turns ligatures
// off, so they part none either), and the run is kerned as the text without them; a zero-width
// space left out of a tracked text that wraps offers no break there. Those that steer the
// direction (marks, embeddings, isolates) and a lone variation selector stay, in runs of their own
// without spacing.
void appendTracked(const ResolvedRun& run, std::vector<ResolvedRun>& out) {
  ResolvedRun spaced = run, unspaced = run;
  spaced.text.clear();
  unspaced.text.clear();
  unspaced.tracking = 0;
  const auto flush = [&](ResolvedRun& part) {
    if (!part.text.empty()) out.push_back(part);
    part.text.clear();
  };
  platform::text::forEachGrapheme(run.text, [&](std::string_view grapheme) {
    if (!drawsNothing(grapheme)) {
      flush(unspaced);
      spaced.text += grapheme;
    } else if (!isBoundaryNeutral(grapheme)) {
      flush(spaced);
      unspaced.text += grapheme;
    }
  });
  flush(spaced);
  flush(unspaced);
}

// The runs as Pango lays them out: characters that draw nothing leave the picture as it is without
// them.
std::vector<ResolvedRun> laidOut(const std::vector<ResolvedRun>& runs) {
  const auto isAscii = [](const ResolvedRun& run) { return platform::text::isAscii(run.text); };
  if (std::all_of(runs.begin(), runs.end(), isAscii)) return runs;
  std::vector<ResolvedRun> out;
  out.reserve(runs.size());
  bool afterSpace = false;
  for (const auto& run : runs) {
    if (run.text.empty()) continue;
    if (isAscii(run)) {
      out.push_back(run);
      afterSpace = u_isUWhiteSpace(static_cast<unsigned char>(run.text.back()));
    } else if (run.tracking != 0) {
      appendTracked(run, out);
      afterSpace = false;
    } else {
      out.push_back(run);
      out.back().text = withoutIdleInvisibles(run.text, afterSpace);
    }
  }
  return out;
}

// Lays the request out; returns whether text was left out after the last line allowed.
bool fill(PangoLayout* layout, const TextRequest& request) {
  bool outOfRange = false;
  const std::vector<ResolvedRun> runs = withinRange(laidOut(request.runs), outOfRange);
  setRuns(layout, runs);
  if (!request.width || !std::isfinite(*request.width)) return outOfRange;
  pango_layout_set_width(layout, static_cast<int>(std::floor(*request.width * PANGO_SCALE)));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  if (!request.lineLimit || *request.lineLimit <= 0) return outOfRange;
  const int limit = *request.lineLimit;
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  pango_layout_set_height(layout, -limit);
  // A negative height limits the lines of each paragraph, and a line limit is on the lines of the
  // whole text: a text of several paragraphs with more lines is cut after its last line allowed,
  // ending in "…", in the height of the lines it keeps (so an ellipsis that does not fit on that
  // line is fitted by Pango rather than wrapped onto another).
  if (pango_layout_get_line_count(layout) <= limit) return outOfRange;
  const PangoLayoutLine* last = pango_layout_get_line_readonly(layout, limit - 1);
  PangoLayoutIter* line = pango_layout_get_iter(layout);
  for (int i = 1; i < limit; ++i) pango_layout_iter_next_line(line);
  int top = 0, bottom = 0;
  pango_layout_iter_get_line_yrange(line, &top, &bottom);
  pango_layout_iter_free(line);
  setRuns(layout, cutAt(runs, static_cast<std::size_t>(last->start_index + last->length)));
  pango_layout_set_height(layout, bottom);
  return true;
}

struct RequestHash {
  std::size_t operator()(const TextRequest& r) const {
    std::size_t h = std::hash<double>{}(r.width.value_or(-1)) ^
                    (std::hash<int>{}(r.lineLimit.value_or(-1)) << 1);
    for (const auto& run : r.runs) {
      h = h * 31 + std::hash<std::string>{}(run.text);
      h = h * 31 + std::hash<double>{}(run.font.size);
      h = h * 31 + static_cast<std::size_t>(run.font.weight) * 7 +
          static_cast<std::size_t>(run.font.design);
    }
    return h;
  }
};

std::vector<std::string> allFamilyLists() {
  std::vector<std::string> lists;
  for (const auto design : {Font::Design::default_, Font::Design::serif, Font::Design::rounded,
                            Font::Design::monospaced}) {
    lists.emplace_back(PangoTextMeasurer::families(static_cast<int>(design)));
  }
  return lists;
}

struct FontContext {
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;

  explicit FontContext(FcConfig* config) {
    fontMap = pango_cairo_font_map_new();
    if (PANGO_IS_FC_FONT_MAP(fontMap))
      pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap), config);
    context = pango_font_map_create_context(fontMap);
    configure(context);
  }
  ~FontContext() {
    g_object_unref(context);
    g_object_unref(fontMap);
  }
  FontContext(const FontContext&) = delete;
  FontContext& operator=(const FontContext&) = delete;
};

}  // namespace

struct PangoTextMeasurer::Impl {
  std::unique_ptr<FamilyFontSet> familyFonts;
  std::unique_ptr<FontContext> familyContext;  // the fonts of our families only
  std::unique_ptr<FontContext> systemContext;  // every font, made when a text first needs it
  std::unordered_map<TextRequest, TextMetrics, RequestHash> cache;

  // Every text draws as it would with all the system's fonts; most take the far smaller set of
  // our families' fonts, where Pango finds the same fonts sooner (see FamilyFontSet).
  PangoContext* contextFor(const TextRequest& request) {
    if (familyContext &&
        std::all_of(request.runs.begin(), request.runs.end(), [&](const ResolvedRun& run) {
          return familyFonts->covers(families(static_cast<int>(run.font.design)), run.text);
        })) {
      return familyContext->context;
    }
    if (!systemContext) {
      // The whole configuration, as fontconfig's default would be had we not set our own.
      FcConfig* config = FcInitLoadConfigAndFonts();
      systemContext = std::make_unique<FontContext>(config);
      if (config) FcConfigDestroy(config);
    }
    return systemContext->context;
  }
};

PangoTextMeasurer::PangoTextMeasurer(FontSelection selection) : impl_(std::make_unique<Impl>()) {
  if (selection == FontSelection::familiesFirst) {
    impl_->familyFonts = std::make_unique<FamilyFontSet>(allFamilyLists());
    if (FcConfig* config = impl_->familyFonts->config()) {
      // Pango loads fontconfig's default configuration, all fonts and all, before it loads any
      // font, even for a font map with a configuration of its own: that one is made the default.
      FcConfigSetCurrent(config);
      impl_->familyContext = std::make_unique<FontContext>(config);
    }
  }
}

PangoTextMeasurer::~PangoTextMeasurer() = default;

PangoTextMeasurer& PangoTextMeasurer::shared() {
  static PangoTextMeasurer measurer;
  return measurer;
}

const char* PangoTextMeasurer::families(int design) {
  switch (static_cast<Font::Design>(design)) {
    case Font::Design::serif: return "Noto Serif,Noto Serif CJK SC,DejaVu Serif";
    case Font::Design::monospaced: return "DejaVu Sans Mono,Noto Sans Mono CJK SC,Noto Sans CJK SC";
    case Font::Design::default_:
    case Font::Design::rounded: break;
  }
  return "Noto Sans,Noto Sans CJK SC,DejaVu Sans";
}

TextMetrics PangoTextMeasurer::measure(const TextRequest& request) {
  // Colour never moves a glyph, so a text measured in one scheme serves the other.
  TextRequest key = request;
  for (auto& run : key.runs) run.color = Color{};
  if (const auto it = impl_->cache.find(key); it != impl_->cache.end()) return it->second;
  PangoLayout* layout = pango_layout_new(impl_->contextFor(request));
  const bool cutParagraphs = fill(layout, request);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  TextMetrics metrics;
  double width = static_cast<double>(logical.x + logical.width) / PANGO_SCALE;
  if (request.width) width = std::min(width, *request.width);
  metrics.size = {std::max(0.0, width), static_cast<double>(logical.height) / PANGO_SCALE};
  metrics.firstBaseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
  metrics.lineCount = pango_layout_get_line_count(layout);
  metrics.truncated = cutParagraphs || pango_layout_is_ellipsized(layout);
  g_object_unref(layout);
  impl_->cache.emplace(std::move(key), metrics);
  return metrics;
}

// The measuring context serves drawing too: with unhinted metrics its layouts draw at any scale
// exactly as a context matched to `cr` would, and fonts already chosen and loaded for measuring
// are drawn with, where a scaled context would match, sort and load every font again at its size.
PangoLayout* PangoTextMeasurer::createLayout(const TextRequest& request, cairo_t*) {
  PangoLayout* layout = pango_layout_new(impl_->contextFor(request));
  fill(layout, request);
  return layout;
}

}  // namespace platform::ui
