#include "VornKit/backend/FeedbackRepository.h"

#include "VornKit/backend/DatabaseCall.h"
#include "platform/backend/ObjectStorage.h"
#include "platform/backend/TableQuery.h"

namespace vorn {
namespace {

using platform::Task;
using Client = std::shared_ptr<platform::backend::BackendClient>;

constexpr const char* bucket = "feedback";
constexpr const char* table = "feedback";

struct InsertRow {
  std::string id;
  std::string userId;
  std::optional<std::string> category;
  std::string text;
  std::vector<std::string> imagePaths;
  std::optional<std::string> appVersion;
  std::optional<std::string> osVersion;
  std::string platform;

  void toJSON(platform::json::Writer& w) const {
    w.field("id", id);
    w.field("user_id", userId);
    w.field("category", category);
    w.field("text", text);
    w.field("image_paths", imagePaths);
    w.field("app_version", appVersion);
    w.field("os_version", osVersion);
    w.field("platform", platform);
  }
};

Task<void> submitWith(Client supabase, InsertRow row, std::vector<std::string> images) {
  const auto storage = supabase->storage().from(bucket);
  const platform::backend::UploadOptions jpeg{
      .cacheControl = "3600", .contentType = "image/jpeg", .upsert = false};
  for (std::size_t index = 0; index < images.size(); ++index) {
    std::string name = row.userId + "/" + row.id + "/" + std::to_string(index) + ".jpg";
    auto upload = storage.upload(name, std::move(images[index]), jpeg);
    co_await std::move(upload);
    row.imagePaths.push_back(std::move(name));
  }
  const auto query = supabase->from(table).insert(row);
  co_await query.executeDiscardingBody();
}

}  // namespace

Task<void> FeedbackRepository::submit(platform::Uuid userId, std::optional<std::string> category,
                                      std::string text, std::vector<std::string> images,
                                      std::optional<std::string> appVersion,
                                      std::optional<std::string> osVersion,
                                      std::string platform) const {
  InsertRow row{platform::Uuid::random().lowercaseString(),
                userId.lowercaseString(),
                std::move(category),
                std::move(text),
                {},
                std::move(appVersion),
                std::move(osVersion),
                std::move(platform)};
  return databaseCall(submitWith(supabase, std::move(row), std::move(images)));
}

}  // namespace vorn
