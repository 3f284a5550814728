#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "VornKit/widget/WidgetSnapshot.h"

namespace vorn {

// The snapshot file "widget_snapshot.json" directly in an app group's shared container. The
// store keeps no state and caches nothing: every call finds the container afresh, so copies are
// interchangeable and a file the app replaces is seen at the next read. Both calls are
// synchronous, take no locks and may run on any thread; neither throws.
class WidgetSnapshotStore {
 public:
  static constexpr std::string_view fileName = "widget_snapshot.json";

  // Files larger than this are refused as unreadable, and snapshots that would make one are not
  // written: a real snapshot is a few kilobytes.
  static constexpr std::uintmax_t maxFileSize = 1024 * 1024;

  explicit WidgetSnapshotStore(std::string_view appGroupID);

  const std::string& appGroupID() const { return appGroupID_; }

  // The snapshot in the file; nothing when there is no container or no file (silently), or when
  // the file cannot be read or decoded (then one "[WidgetSnapshotStore] 读取/解码失败: " line is
  // printed and the file is left as it is).
  std::optional<WidgetSnapshot> read() const;

  // Replaces the file atomically with `snapshot` (readers see the old file or the new one,
  // never a part). True when the file now holds it. Without a container it prints one line
  // naming the identifier and writes nothing; a failed encode or write, or a snapshot whose file
  // would be larger than `maxFileSize`, prints one write line and leaves an old file as it was. The
  // container folder is never created here. Before writing it removes the temporaries that
  // interrupted writes of the file left (nothing else).
  bool write(const WidgetSnapshot& snapshot) const;

 private:
  std::optional<std::filesystem::path> fileURL() const;

  std::string appGroupID_;
};

}  // namespace vorn
