#pragma once

#include "VornWidgetUI/VornedEntry.h"
#include "platform/foundation/JsonWriter.h"

namespace vorn {

// What the widget host's JSON answers show of an entry besides its date: the stored and the
// shown state with its ink fill, whether the snapshot is stale, the texts the widget draws from it
// and the snapshot itself (in the file's own form). Found by the host through argument-dependent
// lookup.
void writeHostFields(platform::json::Writer& writer, const VornedEntry& entry);

}  // namespace vorn
