#include "VornKit/backend/UserSettingsRepository.h"

#include "VornKit/backend/DatabaseCall.h"
#include "platform/backend/TableQuery.h"

#include <vector>

namespace vorn {
namespace {

using platform::Task;
using Client = std::shared_ptr<platform::backend::BackendClient>;

constexpr const char* table = "user_settings";

Task<std::optional<UserSettings>> getOf(Client supabase) {
  const auto query = supabase->from(table).select("*").limit(1);
  auto rows = co_await query.execute<std::vector<UserSettings>>();
  if (rows.empty()) co_return std::nullopt;
  co_return std::move(rows.front());
}

Task<std::int64_t> updateOf(Client supabase, UserSettingsUpdate update, platform::Uuid userId) {
  const auto query = supabase->from(table)
                         .update(update, platform::backend::Returning::representation)
                         .eq("user_id", userId.lowercaseString())
                         .select("*");
  const auto rows = co_await query.execute<std::vector<UserSettings>>();
  co_return static_cast<std::int64_t>(rows.size());
}

}  // namespace

Task<std::optional<UserSettings>> UserSettingsRepository::get() const {
  return databaseCall(getOf(supabase));
}

Task<std::int64_t> UserSettingsRepository::update(const UserSettingsUpdate& update,
                                                  platform::Uuid userId) const {
  return databaseCall(updateOf(supabase, update, userId));
}

}  // namespace vorn
