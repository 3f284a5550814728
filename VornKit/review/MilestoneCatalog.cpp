#include "VornKit/review/MilestoneCatalog.h"

#include "platform/foundation/Text.h"

#include <utility>

namespace vorn {
namespace {

MedalSpec medal(MilestoneMetric metric, std::int64_t target, std::string name, std::string enCode,
                std::string tier, std::string blurb, EmblemKind emblem, std::string unlockLine) {
  return MedalSpec{metric,          target,           std::move(name), std::move(enCode),
                   std::move(tier), std::move(blurb), emblem,          std::move(unlockLine)};
}

MedalSeries series(std::string key, std::string name, std::string code, MilestoneMetric metric,
                   std::vector<MedalSpec> tiers) {
  return MedalSeries{std::move(key), std::move(name), std::move(code), metric, std::move(tiers)};
}

// In the unlock lines the commas are ASCII with no space after them and every line ends with
// the ideographic full stop; the app's layout relies on these exact texts.
std::vector<MedalSeries> buildSeries() {
  return {
      series("fire", "薪火", "EMBERS", MilestoneMetric::streak,
             {
                 medal(MilestoneMetric::streak, 7, "星火", "SPARK", "Ⅰ", "火种已燃",
                       EmblemKind::spark, "连续 7 天提笔,火种就此燃起。"),
                 medal(MilestoneMetric::streak, 30, "长明", "VIGIL", "Ⅱ", "一月不熄",
                       EmblemKind::lamp, "30 天不曾间断,这盏灯长明不熄。"),
                 medal(MilestoneMetric::streak, 100, "燎原", "WILDFIRE", "Ⅲ", "星火燎原",
                       EmblemKind::wildfire, "100 天日日不辍,星火已成燎原之势。"),
             }),
      series("stone", "金石", "LAPIDARY", MilestoneMetric::mastered,
             {
                 medal(MilestoneMetric::mastered, 50, "初镌", "FIRST CUT", "Ⅰ", "落下第一刀",
                       EmblemKind::cut, "50 个词刻入记忆,落下了第一刀。"),
                 medal(MilestoneMetric::mastered, 200, "勒石", "INSCRIBE", "Ⅱ", "勒词入石",
                       EmblemKind::stele, "200 个词勒石成文,字字入石三分。"),
                 medal(MilestoneMetric::mastered, 500, "碑林", "STELAE", "Ⅲ", "蔚然成林",
                       EmblemKind::stelae, "500 个词蔚然成林,立成一片碑林。"),
             }),
      series("sea", "江海", "TIDES", MilestoneMetric::reviews,
             {
                 medal(MilestoneMetric::reviews, 100, "涟漪", "RIPPLE", "Ⅰ", "漾开微澜",
                       EmblemKind::ripple, "第 100 次亲手写下,每一笔都叩在同一处,漾开一圈涟漪。"),
                 medal(MilestoneMetric::reviews, 1000, "川流", "CURRENT", "Ⅱ", "积流成川",
                       EmblemKind::current, "1000 次提笔不辍,涓滴已积成川流。"),
                 medal(MilestoneMetric::reviews, 5000, "沧海", "OCEAN", "Ⅲ", "百川归海",
                       EmblemKind::ocean, "5000 次反复打磨,百川终归于沧海。"),
             }),
      series("herb", "草木", "FLORA", MilestoneMetric::total,
             {
                 medal(MilestoneMetric::total, 100, "拾遗", "FORAGE", "Ⅰ", "拾起遗落的词",
                       EmblemKind::leaf, "拾起 100 个遗落的词,一一收进囊中。"),
                 medal(MilestoneMetric::total, 500, "百草", "HERBARIUM", "Ⅱ", "采得百草",
                       EmblemKind::sprig, "采得 500 株草木,渐成一架百草。"),
                 medal(MilestoneMetric::total, 2000, "满园", "GARDEN", "Ⅲ", "春色满园",
                       EmblemKind::garden, "集齐 2000 个词,春色已然满园。"),
             }),
  };
}

}  // namespace

bool operator==(const MilestoneCatalog::Preset& a, const MilestoneCatalog::Preset& b) {
  return a.metric == b.metric && a.target == b.target && platform::text::textEquals(a.name, b.name);
}

const std::vector<MedalSeries>& MilestoneCatalog::series() {
  static const std::vector<MedalSeries> all = buildSeries();
  return all;
}

const std::vector<MedalSpec>& MilestoneCatalog::allSpecs() {
  static const std::vector<MedalSpec> all = [] {
    std::vector<MedalSpec> specs;
    for (const MedalSeries& s : series()) specs.insert(specs.end(), s.tiers.begin(), s.tiers.end());
    return specs;
  }();
  return all;
}

const std::vector<MilestoneCatalog::Preset>& MilestoneCatalog::presets() {
  static const std::vector<Preset> all = [] {
    std::vector<Preset> list;
    for (const MedalSpec& spec : allSpecs()) list.emplace_back(spec.metric, spec.target, spec.name);
    return list;
  }();
  return all;
}

std::optional<MedalSpec> MilestoneCatalog::spec(MilestoneMetric metric, std::int64_t target) {
  for (const MedalSpec& spec : allSpecs()) {
    if (spec.metric == metric && spec.target == target) return spec;
  }
  return std::nullopt;
}

std::optional<MedalSeries> MilestoneCatalog::series(MilestoneMetric metric) {
  for (const MedalSeries& s : series()) {
    if (s.metric == metric) return s;
  }
  return std::nullopt;
}

MedalStatus MilestoneCatalog::status(bool achieved, std::int64_t current) {
  if (achieved) return MedalStatus::earned;
  return current > 0 ? MedalStatus::active : MedalStatus::locked;
}

}  // namespace vorn
