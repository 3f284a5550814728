#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {

// A run with every attribute resolved (environment applied, case changed, scale applied).
struct ResolvedRun {
  std::string text;
  Font font;
  Color color;
  double tracking = 0;
  bool operator==(const ResolvedRun&) const = default;
};

// One text to lay out: wrapped by words (CJK by character) to `width` when given, at most
// `lineLimit` lines, the last kept line ending in "…" when text is cut.
struct TextRequest {
  std::vector<ResolvedRun> runs{};
  std::optional<double> width{};
  std::optional<int> lineLimit{};
  std::string plainText() const;
  bool operator==(const TextRequest&) const = default;
};

struct TextMetrics {
  Size size;                 // the used width (at most the request's width) and the lines' height
  double firstBaseline = 0;  // from the top of the first line
  int lineCount = 0;
  bool truncated = false;  // some text did not fit in the lines allowed
};

// Measures texts for the layout pass. Implementations: PangoTextMeasurer (real fonts, what the
// renderer draws with) and FakeTextMeasurer (font-independent, for layout tests).
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual TextMetrics measure(const TextRequest& request) = 0;
};

}  // namespace platform::ui
