#include "platform/widgetkit/WidgetFamily.h"

#include <array>

namespace platform::widgetkit {

namespace {

struct FamilyInfo {
  WidgetFamily family;
  std::string_view name;
  DisplaySize size;
};

constexpr std::array<FamilyInfo, 4> kFamilies{{
    {WidgetFamily::systemSmall, "systemSmall", {170, 170}},
    {WidgetFamily::systemMedium, "systemMedium", {364, 170}},
    {WidgetFamily::systemLarge, "systemLarge", {364, 382}},
    {WidgetFamily::systemExtraLarge, "systemExtraLarge", {748, 382}},
}};

constexpr std::array<WidgetFamily, 4> kAll{WidgetFamily::systemSmall, WidgetFamily::systemMedium,
                                           WidgetFamily::systemLarge,
                                           WidgetFamily::systemExtraLarge};

const FamilyInfo& info(WidgetFamily family) {
  for (const auto& entry : kFamilies) {
    if (entry.family == family) return entry;
  }
  return kFamilies.front();  // unreachable for a valid enumerator
}

}  // namespace

std::span<const WidgetFamily> allWidgetFamilies() { return kAll; }

DisplaySize displaySize(WidgetFamily family) { return info(family).size; }

std::string_view widgetFamilyName(WidgetFamily family) { return info(family).name; }

std::optional<WidgetFamily> widgetFamilyNamed(std::string_view name) {
  for (const auto& entry : kFamilies) {
    if (entry.name == name) return entry.family;
  }
  return std::nullopt;
}

}  // namespace platform::widgetkit
