#pragma once

#include <optional>
#include <string>

#include "VornKit/widget/WidgetSnapshot.h"
#include "VornKit/widget/WidgetState.h"
#include "platform/foundation/Date.h"

namespace vorn {

// One timeline entry of the widget: the moment from which the host shows it, the snapshot read
// for it (or the empty one) and the state derived for that moment. Built once by the provider,
// never changed. The texts below are recomputed on every access; those that depend on the day
// take the current calendar afresh each time, so the same entry may turn stale when the
// calendar settings change. None reads the clock; all may run on any thread.
class VornedEntry {
 public:
  VornedEntry(platform::Date date, WidgetSnapshot snapshot, WidgetState state);

  platform::Date date() const { return date_; }
  const WidgetSnapshot& snapshot() const { return snapshot_; }
  WidgetState state() const { return state_; }

  // The word to draw: the focus word's text (even an empty one), else "Vorn".
  std::string focusText() const;
  // True when the snapshot was not generated on the entry's day in the current calendar.
  bool isStale() const;
  // `due` for a stale entry, else `state()`.
  WidgetState displayState() const;
  // The status line, e.g. "今日待刻 · 3 词" or, when stale, "打开 Vorn · 查看今日".
  std::string kickerText() const;
  // The foot chip: "3 词待刻" when due, "已刻 2 / 5" in progress; nothing otherwise or when stale.
  std::optional<std::string> footChipText() const;

  friend bool operator==(const VornedEntry&, const VornedEntry&) = default;

 private:
  platform::Date date_;
  WidgetSnapshot snapshot_;
  WidgetState state_;
};

}  // namespace vorn
