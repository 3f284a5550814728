// The widget's path from its file: the input is the snapshot file; the store reads it for a
// timeline request, and every entry gives its day status and its texts.
#include <cstddef>
#include <cstdint>

#include "VornKit/widget/AppGroupTestContainer.h"
#include "VornWidgetUI/VornedProvider.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/widgetkit/TimelineProviderContext.h"

namespace {

void checkEntry(const vorn::VornedEntry& entry) {
  (void)entry.focusText();
  const bool stale = entry.isStale();
  vorn::fuzz::check(!stale || entry.displayState() == vorn::WidgetState::due,
                    "a stale entry shows the due state");
  vorn::fuzz::check(!entry.kickerText().empty(), "every entry has a status line");
  vorn::fuzz::check(!stale || !entry.footChipText(), "a stale entry has no foot chip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vorn::testing::AppGroupTestContainer container;
  static const platform::ScopedCurrentTimeZone zone("Asia/Shanghai");
  // The morning of 2025-03-18 in Shanghai, when the sample snapshot was made.
  static platform::SettableClock clock(platform::Date::fromUnixTime(1742265000 + 3600));
  static const vorn::VornedProvider provider(vorn::testing::AppGroupTestContainer::groupID, clock);

  const platform::DiagnosticCapture quiet;  // unreadable files are reported, one line each
  container.writeSnapshotFile(vorn::fuzz::bytes(data, size));
  const auto context =
      platform::widgetkit::contextFor(platform::widgetkit::WidgetFamily::systemMedium);
  provider.getTimeline(context, [](const auto& timeline) {
    vorn::fuzz::check(!timeline.entries.empty(), "a timeline has an entry for now");
    for (const auto& entry : timeline.entries) checkEntry(entry);
  });
  provider.getSnapshot(context, [](const vorn::VornedEntry& entry) { checkEntry(entry); });
  return 0;
}
