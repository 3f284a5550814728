#include "platform/ui/VisibleText.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>

#include "platform/ui/InvisibleText.h"

namespace platform::ui {

namespace {

// What a text can show: `lines` lines of at most `perLine` graphemes each, wrapped or not.
struct Extent {
  std::size_t lines;
  std::size_t perLine;
  bool wraps;
};

std::size_t countWithin(double length, double step) {
  const double count = std::floor(length / step);
  return count >= static_cast<double>(std::numeric_limits<std::size_t>::max() / 4)
             ? std::numeric_limits<std::size_t>::max() / 4
             : static_cast<std::size_t>(count);
}

std::optional<Extent> extentOf(const TextContent& content, const Environment& environment,
                               std::optional<double> width, std::optional<double> height,
                               Size canvas) {
  const double scale = std::clamp(environment.minimumScaleFactor, 0.0, 1.0);
  double smallest = std::numeric_limits<double>::infinity(), tightest = 0;
  for (const auto& run : content.runs) {
    if (run.text.empty()) continue;
    smallest = std::min(smallest, run.font.value_or(environment.resolvedFont()).size * scale);
    tightest = std::min(tightest, run.tracking.value_or(0) * scale);
  }
  const double advance = narrowestGraphemeEm * smallest + tightest;
  if (!std::isfinite(smallest) || !(advance > 0)) return std::nullopt;
  const auto within = [](std::optional<double> length, double most) {
    return std::clamp(length && std::isfinite(*length) ? *length : most, 0.0, most);
  };
  // One grapheme more per line than fit at the narrowest, and one line more than fit at the
  // shortest: what is kept still overflows wherever the whole text would, so it is cut alike.
  std::size_t lines = countWithin(within(height, canvas.height), shortestLineEm * smallest) + 2;
  if (environment.lineLimit && *environment.lineLimit > 0)
    lines = std::min(lines, static_cast<std::size_t>(*environment.lineLimit) + 1);
  return Extent{lines, countWithin(within(width, canvas.width), advance) + 2,
                width && std::isfinite(*width)};
}

bool isLineBreak(std::string_view grapheme) {
  return grapheme == "\n" || grapheme == "\r" || grapheme == "\r\n" || grapheme == "\v" ||
         grapheme == "\f" || grapheme == "\u0085" || grapheme == "\u2028" || grapheme == "\u2029";
}

// The offset of the next line break at or after `from`, or the text's end.
std::size_t nextLineBreak(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f') return i;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85)
      return i;
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8)
      return i;
  }
  return text.size();
}

// The first `mostScalarsPerGrapheme` scalars of a grapheme.
std::string_view boundedCluster(std::string_view grapheme) {
  int32_t offset = 0;
  const auto length = static_cast<int32_t>(grapheme.size());
  for (int scalars = 0; offset < length && scalars < mostScalarsPerGrapheme; ++scalars) {
    UChar32 ignored = 0;
    U8_NEXT(grapheme.data(), offset, length, ignored);
  }
  return grapheme.substr(0, static_cast<std::size_t>(offset));
}

// Walks the runs' graphemes, keeping what the extent can show.
class Cutter {
 public:
  explicit Cutter(Extent extent) : extent_(extent), iterator_(characterIterator()) {}

  bool usable() const { return iterator_ != nullptr; }
  bool changed() const { return changed_; }
  bool done() const { return done_; }

  // The part of `text` kept, the walk going on from where the previous run left it.
  std::string keep(std::string_view text) {
    std::string kept;
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return std::string(text);
    iterator_->setText(ut, status);
    std::size_t start = 0;
    while (!done_ && start < text.size()) {
      const int32_t next = iterator_->following(static_cast<int32_t>(start));
      const std::size_t end =
          next == icu::BreakIterator::DONE ? text.size() : static_cast<std::size_t>(next);
      start = take(text, start, end, kept);
    }
    if (start < text.size()) changed_ = true;
    // What follows in the next run is parted from this one's as before.
    if (done_) pending_ = {};
    keepPending(kept);
    UErrorCode ignored = U_ZERO_ERROR;
    UText* empty = utext_openUTF8(nullptr, "", 0, &ignored);
    iterator_->setText(empty, ignored);
    utext_close(empty);
    utext_close(ut);
    return kept;
  }

 private:
  // Takes the grapheme [start, end) and returns where the walk goes on.
  std::size_t take(std::string_view text, std::size_t start, std::size_t end, std::string& kept) {
    const std::string_view grapheme = text.substr(start, end - start);
    if (isLineBreak(grapheme)) {
      keepPending(kept);
      kept += grapheme;
      startLine();
      if (++lines_ >= extent_.lines) done_ = true;
      return end;
    }
    if (drawsNothing(grapheme)) return takeInvisible(text, start, end, kept);
    if (inLine_ == extent_.perLine) {
      if (extent_.wraps) {
        startLine();
        if (++lines_ >= extent_.lines) {
          done_ = true;
          return start;
        }
      } else {
        // Unwrapped, the rest of this line lies past the picture's edge.
        changed_ = true;
        pending_ = {};
        return nextLineBreak(text, start);
      }
    }
    keepPending(kept);
    keepCluster(grapheme, kept);
    ++inLine_;
    return end;
  }

  // A grapheme that draws nothing takes no room, so it never fills a line. A line keeps as many of
  // them as graphemes it can show, so its layout costs at most that of a line twice as full. Of a
  // run past those, the rest change nothing in the picture and are left out but its first, which
  // follows what it followed, and its last, which goes before what it went before: what stands on
  // either side stays parted as it was (a letter and a mark, two regional indicators).
  std::size_t takeInvisible(std::string_view text, std::size_t start, std::size_t end,
                            std::string& kept) {
    keepPending(kept);
    keepCluster(text.substr(start, end - start), kept);
    if (invisibleInLine_ < extent_.perLine) {
      ++invisibleInLine_;
      return end;
    }
    changed_ = true;
    // The run is skipped a scalar at a time, without the break iterator, which then finds the
    // clusters at its end; one that a visible scalar ends is walked on as any.
    std::size_t at = end;
    const auto length = static_cast<int32_t>(text.size());
    for (UChar32 known = U_SENTINEL; at < text.size();) {
      auto next = static_cast<int32_t>(at);
      UChar32 c = 0;
      U8_NEXT(text.data(), next, length, c);
      if (c < 0 || (c != known && !drawsNothing(static_cast<char32_t>(c)))) break;
      known = c;
      at = static_cast<std::size_t>(next);
    }
    std::size_t resume = at;
    if (at < text.size() && !iterator_->isBoundary(static_cast<int32_t>(at)))
      resume = static_cast<std::size_t>(iterator_->preceding(static_cast<int32_t>(at)));
    if (resume > end) {
      const std::size_t last = std::max(
          end, static_cast<std::size_t>(iterator_->preceding(static_cast<int32_t>(resume))));
      pending_ = text.substr(last, resume - last);
    }
    return resume;
  }

  void startLine() { inLine_ = invisibleInLine_ = 0; }

  void keepCluster(std::string_view grapheme, std::string& kept) {
    const std::string_view cluster = boundedCluster(grapheme);
    if (cluster.size() < grapheme.size()) changed_ = true;
    kept += cluster;
  }

  void keepPending(std::string& kept) {
    if (pending_.empty()) return;
    keepCluster(pending_, kept);
    pending_ = {};
  }

  // One iterator per thread: made once, since making one costs more than walking a short text.
  static icu::BreakIterator* characterIterator() {
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
      UErrorCode status = U_ZERO_ERROR;
      std::unique_ptr<icu::BreakIterator> made(
          icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
      return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return iterator.get();
  }

  Extent extent_;
  icu::BreakIterator* iterator_;
  std::size_t lines_ = 0, inLine_ = 0, invisibleInLine_ = 0;
  std::string_view pending_;  // the last grapheme of a run of invisible ones past the line's share
  bool changed_ = false, done_ = false;
};

}  // namespace

VisiblePart visiblePart(const TextContent& content, const Environment& environment,
                        std::optional<double> width, std::optional<double> height, Size canvas) {
  const auto extent = extentOf(content, environment, width, height, canvas);
  if (!extent) return {content};
  // A text this short costs nothing to lay out, whatever it holds.
  std::size_t bytes = 0;
  for (const auto& run : content.runs) bytes += run.text.size();
  if (bytes <= mostScalarsPerGrapheme) return {content};
  Cutter cutter(*extent);
  if (!cutter.usable()) return {content};
  VisiblePart visible{{{}, content.textCase}};
  for (const auto& run : content.runs) {
    if (cutter.done()) break;
    TextRun kept = run;
    kept.text = cutter.keep(run.text);
    visible.content.runs.push_back(std::move(kept));
  }
  if (!cutter.changed() && visible.content.runs.size() == content.runs.size()) return {content};
  const bool limited = environment.lineLimit && *environment.lineLimit > 0;
  if (extent->wraps && !limited) {
    visible.lineLimit =
        static_cast<int>(std::min<std::size_t>(extent->lines, std::numeric_limits<int>::max()));
  }
  return visible;
}

}  // namespace platform::ui
