#include "VornKit/widget/WidgetSnapshotStore.h"

#include <exception>
#include <string>
#include <system_error>

#include "platform/foundation/AppGroup.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"

namespace vorn {

namespace {

constexpr auto kDateForm = platform::json::DateForm::secondsSince2001;

constexpr std::string_view kReadFailed = "[WidgetSnapshotStore] 读取/解码失败: ";
constexpr std::string_view kWriteFailed = "[WidgetSnapshotStore] 写入失败: ";
constexpr std::string_view kNoContainerHead = "[WidgetSnapshotStore] App Group 容器不可用（";
constexpr std::string_view kNoContainerTail = "）—— 快照未写入，检查 entitlement。";

// Failures of opening that mean "there is no file there" rather than "the file is unreadable":
// nothing at the path, a dangling link, or links that loop.
bool meansNoFile(const std::error_code& code) {
  return code == std::errc::no_such_file_or_directory ||
         code == std::errc::too_many_symbolic_link_levels;
}

void report(std::string_view head, std::string_view description) {
  std::string line(head);
  line += description;
  platform::diagnostic(line);
}

}  // namespace

WidgetSnapshotStore::WidgetSnapshotStore(std::string_view appGroupID) : appGroupID_(appGroupID) {}

std::optional<std::filesystem::path> WidgetSnapshotStore::fileURL() const {
  auto container = platform::containerForAppGroup(appGroupID_);
  if (!container) return std::nullopt;
  return *container / fileName;
}

std::optional<WidgetSnapshot> WidgetSnapshotStore::read() const {
  try {
    const auto url = fileURL();
    if (!url) return std::nullopt;
    // Opening the file answers whether it exists, with one system call less than asking first
    // and without the gap in which the app could replace it between the two.
    std::string bytes;
    try {
      bytes = platform::readFile(*url, maxFileSize);
    } catch (const platform::FileError& error) {
      if (meansNoFile(error.code())) return std::nullopt;
      throw;
    }
    return platform::json::decode<WidgetSnapshot>(bytes, kDateForm);
  } catch (const std::exception& error) {
    report(kReadFailed, error.what());
  } catch (...) {
    report(kReadFailed, "unknown error");
  }
  return std::nullopt;
}

bool WidgetSnapshotStore::write(const WidgetSnapshot& snapshot) const {
  try {
    const auto url = fileURL();
    if (!url) {
      std::string line(kNoContainerHead);
      line += appGroupID_;
      line += kNoContainerTail;
      platform::diagnostic(line);
      return false;
    }
    // The app is the file's one writer, so a temporary no write holds is a leftover of a
    // process that died mid-write.
    const std::string bytes = platform::json::encode(snapshot, kDateForm);
    // The app is told true only for a file the widget can read: every read would refuse a
    // larger one and show the empty snapshot, while the old file is still readable.
    platform::refuseWriteBeyond(*url, bytes, maxFileSize);
    platform::removeStaleTemporaries(*url);
    platform::writeFileAtomically(*url, bytes);
    return true;
  } catch (const std::exception& error) {
    report(kWriteFailed, error.what());
  } catch (...) {
    report(kWriteFailed, "unknown error");
  }
  return false;
}

}  // namespace vorn
