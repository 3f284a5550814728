#pragma once

// A stand-in for the widget's word view while that view is being written: the paper background,
// the focus word and the tap URL, in the scheme and family the host renders. Replaced by
// VornWidgetUI/VornedWordView.h.

#include <string>

#include "VornWidgetUI/Palette.h"
#include "VornWidgetUI/VornedEntry.h"
#include "platform/ui/UI.h"

namespace vorn {

class PendingWordView : public platform::ui::View {
public:
  explicit PendingWordView(VornedEntry entry)
      : platform::ui::View(platform::ui::EnvironmentReader([entry](const platform::ui::Environment& environment) {
          const Palette& palette =
              environment.colorScheme == platform::ui::ColorScheme::dark ? Palette::dark() : Palette::light();
          return platform::ui::View(platform::ui::Text(entry.focusText())
                                        .font(platform::ui::Font::system(28))
                                        .foregroundColor(palette.ink))
              .containerBackground(platform::ui::View(palette.paper))
              .widgetURL("vorn://review/today");
        })) {}
};

}  // namespace vorn
