// The widget's path from its file: the input is the snapshot file; the store reads it for a
// timeline request, and every entry gives its day status and its texts. Each entry must carry
// the snapshot the file holds, or the empty one for its moment when the file is unreadable.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>

#include "VornKit/widget/AppGroupTestContainer.h"
#include "VornKit/widget/WidgetSnapshot.h"
#include "VornKit/widget/WidgetSnapshotStore.h"
#include "VornWidgetUI/VornedProvider.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/foundation/Json.h"
#include "platform/widgetkit/TimelineProviderContext.h"

namespace {

// The file read as the store reads it: too large a file or any failure to decode is no snapshot.
std::optional<vorn::WidgetSnapshot> snapshotIn(std::string_view file) {
  if (file.size() > vorn::WidgetSnapshotStore::maxFileSize) return std::nullopt;
  try {
    return platform::json::decode<vorn::WidgetSnapshot>(file,
                                                        platform::json::DateForm::secondsSince2001);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void checkEntry(const vorn::VornedEntry& entry, const std::optional<vorn::WidgetSnapshot>& file) {
  (void)entry.focusText();
  (void)entry.displayState();
  (void)entry.kickerText();
  (void)entry.footChipText();
  vorn::fuzz::check(entry.snapshot() == file.value_or(vorn::WidgetSnapshot::empty(entry.date())),
                    "an entry carries the file's snapshot, or the empty one for its moment");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vorn::testing::AppGroupTestContainer container;
  static const platform::ScopedCurrentTimeZone zone("Asia/Shanghai");
  // The morning of 2025-03-18 in Shanghai, when the sample snapshot was made.
  static platform::SettableClock clock(platform::Date::fromUnixTime(1742265000 + 3600));
  static const vorn::VornedProvider provider(vorn::testing::AppGroupTestContainer::groupID, clock);

  const platform::DiagnosticCapture quiet;  // unreadable files are reported, one line each
  const std::string_view file = vorn::fuzz::bytes(data, size);
  container.writeSnapshotFile(file);
  const auto expected = snapshotIn(file);
  const auto context =
      platform::widgetkit::contextFor(platform::widgetkit::WidgetFamily::systemMedium);
  provider.getTimeline(context, [&](const auto& timeline) {
    for (const auto& entry : timeline.entries) checkEntry(entry, expected);
  });
  provider.getSnapshot(context,
                       [&](const vorn::VornedEntry& entry) { checkEntry(entry, expected); });
  return 0;
}
