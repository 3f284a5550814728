#include "VornKit/review/MilestoneCatalog.h"
#include "VornKit/review/MilestoneEvaluator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using Preset = MilestoneCatalog::Preset;

TEST(MilestoneCatalog, HoldsTwelveMedalsWithTheirExactTexts) {
  struct Row {
    std::string_view id, name, enCode, tier, blurb, emblem, unlockLine;
  };
  const Row rows[] = {
      {"streak:7", "星火", "SPARK", "Ⅰ", "火种已燃", "spark", "连续 7 天提笔,火种就此燃起。"},
      {"streak:30", "长明", "VIGIL", "Ⅱ", "一月不熄", "lamp", "30 天不曾间断,这盏灯长明不熄。"},
      {"streak:100", "燎原", "WILDFIRE", "Ⅲ", "星火燎原", "wildfire",
       "100 天日日不辍,星火已成燎原之势。"},
      {"mastered:50", "初镌", "FIRST CUT", "Ⅰ", "落下第一刀", "cut",
       "50 个词刻入记忆,落下了第一刀。"},
      {"mastered:200", "勒石", "INSCRIBE", "Ⅱ", "勒词入石", "stele",
       "200 个词勒石成文,字字入石三分。"},
      {"mastered:500", "碑林", "STELAE", "Ⅲ", "蔚然成林", "stelae",
       "500 个词蔚然成林,立成一片碑林。"},
      {"reviews:100", "涟漪", "RIPPLE", "Ⅰ", "漾开微澜", "ripple",
       "第 100 次亲手写下,每一笔都叩在同一处,漾开一圈涟漪。"},
      {"reviews:1000", "川流", "CURRENT", "Ⅱ", "积流成川", "current",
       "1000 次提笔不辍,涓滴已积成川流。"},
      {"reviews:5000", "沧海", "OCEAN", "Ⅲ", "百川归海", "ocean",
       "5000 次反复打磨,百川终归于沧海。"},
      {"total:100", "拾遗", "FORAGE", "Ⅰ", "拾起遗落的词", "leaf",
       "拾起 100 个遗落的词,一一收进囊中。"},
      {"total:500", "百草", "HERBARIUM", "Ⅱ", "采得百草", "sprig",
       "采得 500 株草木,渐成一架百草。"},
      {"total:2000", "满园", "GARDEN", "Ⅲ", "春色满园", "garden", "集齐 2000 个词,春色已然满园。"},
  };
  const auto& specs = MilestoneCatalog::allSpecs();
  const auto& presets = MilestoneCatalog::presets();
  ASSERT_EQ(specs.size(), 12u);
  ASSERT_EQ(presets.size(), 12u);
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const MedalSpec& spec = specs[i];
    const Row& row = rows[i];
    EXPECT_EQ(spec.id(), row.id);
    EXPECT_EQ(spec.name, row.name);
    EXPECT_EQ(spec.enCode, row.enCode);
    EXPECT_EQ(spec.tier, row.tier);
    EXPECT_EQ(spec.blurb, row.blurb);
    EXPECT_EQ(rawValue(spec.emblem), row.emblem);
    EXPECT_EQ(spec.unlockLine, row.unlockLine);
    EXPECT_EQ(spec.unlockLine.find("，"), std::string::npos) << i;
    EXPECT_TRUE(spec.unlockLine.ends_with("。")) << i;
    EXPECT_EQ(presets[i], Preset(spec.metric, spec.target, spec.name));
  }
  EXPECT_EQ(specs[0].tier, "\u2160");
  EXPECT_EQ(specs[6].unlockLine.size(), 73u);
}

TEST(MilestoneCatalog, SeriesInOrderWithTheirMedals) {
  struct Row {
    std::string_view key, name, code, unit;
    MilestoneMetric metric;
  };
  const Row rows[] = {
      {"fire", "薪火", "EMBERS", "天", MilestoneMetric::streak},
      {"stone", "金石", "LAPIDARY", "词", MilestoneMetric::mastered},
      {"sea", "江海", "TIDES", "次", MilestoneMetric::reviews},
      {"herb", "草木", "FLORA", "词", MilestoneMetric::total},
  };
  const auto& series = MilestoneCatalog::series();
  ASSERT_EQ(series.size(), 4u);
  for (std::size_t i = 0; i < series.size(); ++i) {
    EXPECT_EQ(series[i].id(), rows[i].key);
    EXPECT_EQ(series[i].name, rows[i].name);
    EXPECT_EQ(series[i].code, rows[i].code);
    EXPECT_EQ(series[i].unit(), rows[i].unit);
    EXPECT_EQ(series[i].metric, rows[i].metric);
    ASSERT_EQ(series[i].tiers.size(), 3u);
    for (std::size_t t = 0; t < 3; ++t)
      EXPECT_EQ(series[i].tiers[t], MilestoneCatalog::allSpecs()[i * 3 + t]);
    EXPECT_EQ(MilestoneCatalog::series(rows[i].metric), series[i]);
  }
}

TEST(MilestoneCatalog, LookupsMatchOnlyCataloguePairs) {
  EXPECT_EQ(MilestoneCatalog::spec(MilestoneMetric::mastered, 50), MilestoneCatalog::allSpecs()[3]);
  EXPECT_FALSE(MilestoneCatalog::spec(MilestoneMetric::mastered, 51).has_value());
  EXPECT_FALSE(MilestoneCatalog::spec(MilestoneMetric::streak, 50).has_value());
  EXPECT_FALSE(MilestoneCatalog::spec(MilestoneMetric::streak, 8).has_value());

  struct Case {
    bool achieved;
    std::int64_t current;
    MedalStatus expected;
  };
  for (const Case& c : {Case{true, 0, MedalStatus::earned}, Case{true, -1, MedalStatus::earned},
                        Case{false, 1, MedalStatus::active}, Case{false, 0, MedalStatus::locked},
                        Case{false, -3, MedalStatus::locked}}) {
    EXPECT_EQ(MilestoneCatalog::status(c.achieved, c.current), c.expected)
        << c.achieved << c.current;
  }
  EXPECT_EQ(fromRawValue<MedalStatus>("earned"), MedalStatus::earned);
  EXPECT_FALSE(fromRawValue<MedalStatus>("Earned").has_value());
  EXPECT_EQ(fromRawValue<EmblemKind>("stelae"), EmblemKind::stelae);
  EXPECT_FALSE(fromRawValue<EmblemKind>("stela").has_value());
}

Milestone row(MilestoneKind kind, MilestoneMetric metric, std::int64_t target,
              std::string name = "x") {
  return Milestone{platform::Uuid::random(),
                   platform::Uuid::random(),
                   kind,
                   metric,
                   target,
                   std::move(name),
                   std::nullopt,
                   platform::Date{0}};
}

TEST(MilestoneEvaluator, MissingPresetsComparesPresetRowsByMetricAndTarget) {
  const auto& catalog = MilestoneCatalog::presets();
  const auto missing = MilestoneEvaluator::missingPresets(
      {row(MilestoneKind::preset, MilestoneMetric::streak, 7),
       row(MilestoneKind::custom, MilestoneMetric::streak, 30),
       row(MilestoneKind::preset, MilestoneMetric::total, 100, "我的拾遗")},
      catalog);
  std::vector<Preset> expected(catalog.begin() + 1, catalog.end());
  expected.erase(expected.begin() + 8);  // total 100, present under a name the user chose
  EXPECT_EQ(missing, expected);

  EXPECT_EQ(MilestoneEvaluator::missingPresets({}, catalog), catalog);
  EXPECT_TRUE(MilestoneEvaluator::missingPresets({}, {}).empty());

  const std::vector<Preset> doubled{Preset(MilestoneMetric::streak, -2, "a"),
                                    Preset(MilestoneMetric::streak, -2, "a"),
                                    Preset(MilestoneMetric::reviews, 3, "b")};
  EXPECT_EQ(MilestoneEvaluator::missingPresets(
                {row(MilestoneKind::preset, MilestoneMetric::reviews, 3)}, doubled),
            (std::vector<Preset>{doubled[0], doubled[0]}));
  EXPECT_TRUE(
      MilestoneEvaluator::missingPresets({row(MilestoneKind::preset, MilestoneMetric::streak, -2),
                                          row(MilestoneKind::preset, MilestoneMetric::reviews, 3)},
                                         doubled)
          .empty());
}

}  // namespace
}  // namespace vorn
