#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "VornWidgetUI/Palette.h"
#include "VornWidgetUI/VornedEntry.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Text.h"
#include "platform/ui/View.h"

namespace vorn {

// The widget's view of one timeline entry. It reads the widget family and the colour scheme from
// the environment it is laid out in, picks the light or dark palette, lays the entry out for the
// family, paints the paper container background with a soft glow at the top-leading corner and
// makes the whole widget open "vorn://review/today". Rebuilt from its entry on every render; main
// thread only, like all views.
//
// Use it wherever a view is expected: `ui::View view = VornedWordView(entry);`.
class VornedWordView {
 public:
  explicit VornedWordView(const VornedEntry& entry) : entry_(entry) {}

  const VornedEntry& entry() const { return entry_; }

  // The view's content for whatever family and scheme its environment holds.
  ui::View body() const;
  operator ui::View() const { return body(); }  // NOLINT: the content builder hands it on as a view

  // The point size of the ink word for a word of `count` user-perceived characters.
  static double wordFontSize(std::size_t count, ui::WidgetFamily family);

 private:
  VornedWordView(const VornedEntry& entry, ui::WidgetFamily family, ui::ColorScheme scheme)
      : entry_(entry), family_(family), scheme_(scheme) {}

  ui::View content() const;

  // Background and dispatch.
  ui::View familyLayout(const Palette& palette) const;
  ui::View containerBackgroundContent(const Palette& palette) const;
  ui::View backgroundGlow() const;

  // Pieces shared by the families.
  ui::View inkWord(const Palette& palette) const;
  ui::View statusIcon(const Palette& palette) const;
  ui::Text ipaLine(std::string_view label, const std::optional<std::string>& ipa,
                   const Palette& palette) const;
  ui::Text glossText() const;
  bool displays(WidgetState state) const { return entry_.displayState() == state; }

  // Small and medium.
  ui::View smallLayout(const Palette& palette) const;
  ui::View smallContent(const Palette& palette) const;
  ui::View kickerRow(const Palette& palette) const;
  ui::View mediumLayout(const Palette& palette) const;

  // Large and extra large.
  ui::View largeLayout(const Palette& palette) const;
  ui::View extraLargeLayout(const Palette& palette) const;
  ui::View statusRow(const Palette& palette) const;
  ui::View ipaLines(const Palette& palette) const;
  ui::View footRow(const Palette& palette) const;
  ui::View senseRow(std::size_t position, const WidgetSnapshot::FocusWord::Sense& sense,
                    const Palette& palette) const;
  ui::View exampleRow(std::size_t position, const WidgetSnapshot::FocusWord::Example& example,
                      const Palette& palette) const;

  VornedEntry entry_;
  ui::WidgetFamily family_ = ui::WidgetFamily::systemSmall;
  ui::ColorScheme scheme_ = ui::ColorScheme::light;
};

}  // namespace vorn
