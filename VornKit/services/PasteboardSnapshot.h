#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vorn {

// The whole pasteboard as it was: every item with every representation, so that it can be
// written back exactly.
struct PasteboardSnapshot {
  // One representation of one item.
  struct TypedData {
    std::string type;  // the type identifier
    std::string data;  // the bytes, as they are

    friend bool operator==(const TypedData&, const TypedData&) = default;
  };

  std::vector<std::vector<TypedData>> items;

  friend bool operator==(const PasteboardSnapshot&, const PasteboardSnapshot&) = default;
};

// What taking a snapshot gave: the snapshot, or the reason none was taken (the reader then
// leaves the pasteboard alone).
class SnapshotResult {
 public:
  enum class Kind { ok, unsupported };

  static SnapshotResult ok(PasteboardSnapshot snapshot) {
    return SnapshotResult(Kind::ok, std::move(snapshot), {});
  }
  static SnapshotResult unsupported(std::string reason) {
    return SnapshotResult(Kind::unsupported, {}, std::move(reason));
  }

  Kind kind() const { return kind_; }
  // The snapshot of an `ok` result; empty for `unsupported`.
  const PasteboardSnapshot& snapshot() const { return snapshot_; }
  // The reason of an `unsupported` result; empty for `ok`.
  const std::string& reason() const { return reason_; }

  friend bool operator==(const SnapshotResult&, const SnapshotResult&) = default;

 private:
  SnapshotResult(Kind kind, PasteboardSnapshot snapshot, std::string reason)
      : kind_(kind), snapshot_(std::move(snapshot)), reason_(std::move(reason)) {}

  Kind kind_;
  PasteboardSnapshot snapshot_;
  std::string reason_;
};

}  // namespace vorn
