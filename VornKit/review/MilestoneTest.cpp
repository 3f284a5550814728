#include "VornKit/review/Milestone.h"
#include "VornKit/review/MilestoneEvaluator.h"
#include "VornKit/review/MilestoneMetrics.h"

#include "VornKit/model/JsonObjectText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

using platform::Date;
using platform::json::DateForm;
using platform::json::DecodingError;
using testing::JsonObjectText;

WordProgress row(std::int64_t intervalDays, std::int64_t totalReviews, bool reviewed) {
  WordProgress progress;
  progress.wordId = platform::Uuid::random();
  progress.intervalDays = intervalDays;
  progress.totalReviews = totalReviews;
  if (reviewed) progress.lastReviewedAt = Date{1000};
  return progress;
}

Milestone milestone(MilestoneMetric metric, std::int64_t target,
                    std::optional<Date> achievedAt = {}, MilestoneKind kind = MilestoneKind::custom,
                    std::string name = "goal") {
  return Milestone{platform::Uuid::random(),
                   platform::Uuid::random(),
                   kind,
                   metric,
                   target,
                   std::move(name),
                   achievedAt,
                   Date{0}};
}

TEST(MilestoneEnumerations, RawValuesAndDisplayTexts) {
  struct Case {
    MilestoneMetric metric;
    std::string_view raw, label, unit, image;
  };
  const Case cases[] = {
      {MilestoneMetric::streak, "streak", "连续学习天数", "天", "flame.fill"},
      {MilestoneMetric::mastered, "mastered", "已掌握词数", "词", "checkmark.seal.fill"},
      {MilestoneMetric::reviews, "reviews", "累计复习次数", "次", "pencil.and.scribble"},
      {MilestoneMetric::total, "total", "生词本词数", "词", "books.vertical.fill"},
  };
  std::size_t i = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(allCases<MilestoneMetric>()[i++], c.metric);
    EXPECT_EQ(rawValue(c.metric), c.raw);
    EXPECT_EQ(id(c.metric), c.raw);
    EXPECT_EQ(label(c.metric), c.label);
    EXPECT_EQ(unit(c.metric), c.unit);
    EXPECT_EQ(systemImage(c.metric), c.image);
    EXPECT_EQ(fromRawValue<MilestoneMetric>(c.raw), c.metric);
  }
  EXPECT_EQ(fromRawValue<MilestoneKind>("preset"), MilestoneKind::preset);
  EXPECT_EQ(fromRawValue<MilestoneKind>("custom"), MilestoneKind::custom);
  for (std::string_view text : {"Preset", "", "Streak", "streak "}) {
    EXPECT_FALSE(fromRawValue<MilestoneKind>(text).has_value()) << text;
    EXPECT_FALSE(fromRawValue<MilestoneMetric>(text).has_value()) << text;
  }
}

TEST(MilestoneMetrics, CountsMasteredRowsAndSumsReviews) {
  const std::vector<WordProgress> rows{row(21, 3, true), row(20, 4, true), row(30, 5, false)};
  EXPECT_EQ(MilestoneMetrics::compute(10, rows, 2), MilestoneMetrics(2, 1, 12, 10));
  EXPECT_EQ(MilestoneMetrics::compute(0, {}, -4), MilestoneMetrics(-4, 0, 0, 0));

  const MilestoneMetrics metrics(1, 2, 3, 4);
  EXPECT_EQ(metrics.value(MilestoneMetric::streak), 1);
  EXPECT_EQ(metrics.value(MilestoneMetric::mastered), 2);
  EXPECT_EQ(metrics.value(MilestoneMetric::reviews), 3);
  EXPECT_EQ(metrics.value(MilestoneMetric::total), 4);
}

TEST(MilestoneMetrics, TheReviewSumIsExactAndHeldAtALimitOnlyWhenItLiesBeyond) {
  const auto max = std::numeric_limits<std::int64_t>::max();
  const auto min = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::vector<std::int64_t> totals;
    std::int64_t reviews;
  };
  const Case cases[] = {
      {{max, 5}, max},         {{min, -5}, min},
      {{max, 1, -1}, max},     {{max, max, min, min}, -2},
      {{min, -1, max, 1}, -1}, {{max, max, max, min}, max},
  };
  for (const Case& c : cases) {
    std::vector<WordProgress> rows;
    for (const std::int64_t total : c.totals) rows.push_back(row(1, total, true));
    EXPECT_EQ(MilestoneMetrics::compute(0, rows, 0).reviews, c.reviews)
        << ::testing::PrintToString(c.totals);
  }
}

TEST(MilestoneEvaluator, NewlyAchievedKeepsUnachievedReachedRowsInOrder) {
  const MilestoneMetrics metrics(7, 49, 300, 0);
  const Milestone a = milestone(MilestoneMetric::streak, 7);
  const Milestone b = milestone(MilestoneMetric::mastered, 50);
  const Milestone c = milestone(MilestoneMetric::reviews, 100, {}, MilestoneKind::preset);
  const Milestone done = milestone(MilestoneMetric::streak, 1, Date{5});
  const Milestone zero = milestone(MilestoneMetric::total, 0);
  EXPECT_EQ(MilestoneEvaluator::newlyAchieved({a, b, done, c, zero}, metrics),
            (std::vector<Milestone>{a, c, zero}));
  EXPECT_TRUE(MilestoneEvaluator::newlyAchieved({}, metrics).empty());
}

TEST(MilestoneEvaluator, ProgressIsTheClampedFraction) {
  struct Case {
    MilestoneMetric metric;
    std::int64_t target;
    double expected;
  };
  const MilestoneMetrics metrics(-3, 50, 250, 0);
  const Case cases[] = {
      {MilestoneMetric::mastered, 200, 0.25}, {MilestoneMetric::reviews, 100, 1.0},
      {MilestoneMetric::reviews, -5, 1.0},    {MilestoneMetric::total, 0, 1.0},
      {MilestoneMetric::streak, 7, 0.0},      {MilestoneMetric::total, 10, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MilestoneEvaluator::progress(milestone(c.metric, c.target), metrics), c.expected)
        << rawValue(c.metric) << " " << c.target;
  }
  // An achieved streak that has since broken reports the current figure, not 1.
  EXPECT_EQ(
      MilestoneEvaluator::progress(milestone(MilestoneMetric::mastered, 100, Date{1}), metrics),
      0.5);
}

const JsonObjectText milestoneRow{
    {"id", R"("11111111-2222-4333-8444-555555555555")"},
    {"user_id", R"("99999999-8888-4777-8666-555555555555")"},
    {"kind", R"("preset")"},
    {"metric", R"("mastered")"},
    {"target", "50"},
    {"name", R"("初镌")"},
    {"achieved_at", R"("2024-06-01T08:30:00.250Z")"},
    {"created_at", R"("2024-05-01T00:00:00.000Z")"},
};

TEST(Milestone, RoundTripsAndWritesKeysInFieldOrder) {
  const Milestone m = platform::json::decode<Milestone>(milestoneRow.text(), DateForm::iso8601);
  EXPECT_EQ(m.kind, MilestoneKind::preset);
  EXPECT_EQ(m.metric, MilestoneMetric::mastered);
  EXPECT_EQ(m.target, 50);
  EXPECT_TRUE(m.isAchieved());
  EXPECT_EQ(platform::json::encode(m, DateForm::iso8601), milestoneRow.text());
  EXPECT_EQ(platform::json::decode<Milestone>(platform::json::encode(m, DateForm::secondsSince2001),
                                              DateForm::secondsSince2001),
            m);
}

TEST(Milestone, AbsentAchievementIsLeftOutAndDiffersFromAPresentOne) {
  for (const JsonObjectText& text :
       {milestoneRow.with("achieved_at", "null"), milestoneRow.without("achieved_at")}) {
    const Milestone m = platform::json::decode<Milestone>(text.text(), DateForm::iso8601);
    EXPECT_FALSE(m.isAchieved());
    EXPECT_EQ(platform::json::encode(m, DateForm::iso8601).find("achieved_at"), std::string::npos);
  }
  const Milestone open = platform::json::decode<Milestone>(
      milestoneRow.without("achieved_at").text(), DateForm::iso8601);
  Milestone done = open;
  done.achievedAt = Date{0};
  EXPECT_NE(open, done);
  Milestone same = open;
  EXPECT_EQ(open, same);
  EXPECT_EQ(std::hash<Milestone>{}(open), std::hash<Milestone>{}(same));
}

TEST(Milestone, BrokenRowsFailAsAWhole) {
  const JsonObjectText broken[] = {
      milestoneRow.with("kind", R"("system")"),
      milestoneRow.with("metric", R"("Mastered")"),
      milestoneRow.with("target", R"("50")"),
      milestoneRow.with("target", "1.5"),
      milestoneRow.without("name"),
      milestoneRow.with("name", "null"),
      milestoneRow.without("created_at"),
      milestoneRow.with("achieved_at", "12"),
  };
  for (const JsonObjectText& text : broken) {
    EXPECT_THROW(platform::json::decode<Milestone>(text.text(), DateForm::iso8601), DecodingError)
        << text.text();
  }
}

}  // namespace
}  // namespace vorn
