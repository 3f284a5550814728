#include "widget-extension/VornedEntryHostFields.h"

#include "platform/foundation/Json.h"

namespace vorn {

void writeHostFields(platform::json::Writer& writer, const VornedEntry& entry) {
  const WidgetState shown = entry.displayState();
  writer.field("state", entry.state().rawValue());
  writer.field("displayState", shown.rawValue());
  writer.field("fill", shown.fill());
  writer.field("isStale", entry.isStale());
  writer.field("focusText", entry.focusText());
  writer.field("kickerText", entry.kickerText());
  writer.field("footChipText", entry.footChipText());
  writer.field("snapshot", entry.snapshot());
}

}  // namespace vorn
