#pragma once

#include <memory>

#include "platform/ui/TextMeasurer.h"

typedef struct _PangoLayout PangoLayout;
typedef struct _PangoContext PangoContext;
typedef struct _cairo cairo_t;

namespace platform::ui {

// Measures and lays out text with Pango over fontconfig. Fonts by design: default -> Noto Sans,
// serif -> Noto Serif, monospaced -> DejaVu Sans Mono, each with the CJK (SC) face of its design
// and DejaVu behind it. Metrics are unhinted with fractional glyph positions, so a layout measures
// the same at every scale and the renderer draws exactly what was measured. Main thread only.
class PangoTextMeasurer : public TextMeasurer {
 public:
  // Either way a text comes out the same. `familiesFirst` takes a text whose characters those
  // families hold from their fonts alone, where Pango finds its fonts many times sooner, and
  // others from all the system's fonts; `allSystemFonts` takes every text from all of them.
  // `familiesFirst` makes the families' configuration fontconfig's default for the process
  // (Pango loads the default before any font); the full set it keeps for itself.
  enum class FontSelection { familiesFirst, allSystemFonts };

  explicit PangoTextMeasurer(FontSelection selection = FontSelection::familiesFirst);
  ~PangoTextMeasurer() override;
  PangoTextMeasurer(const PangoTextMeasurer&) = delete;
  PangoTextMeasurer& operator=(const PangoTextMeasurer&) = delete;

  // One measurer per process keeps fontconfig's set and the glyph caches warm.
  static PangoTextMeasurer& shared();

  TextMetrics measure(const TextRequest& request) override;

  // A new layout of the request for drawing on `cr` at any scale (caller unrefs it with
  // g_object_unref).
  PangoLayout* createLayout(const TextRequest& request, cairo_t* cr);

  // The family list used for a design, as given to Pango.
  static const char* families(int design);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ui
