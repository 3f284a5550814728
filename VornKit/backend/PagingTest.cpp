#include "VornKit/backend/Paging.h"

#include "testing/RunToCompletion.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorn {
namespace {

using Range = std::pair<std::int64_t, std::int64_t>;

// A table of `size` rows (their positions); records each range asked for.
struct FakeTable {
  std::int64_t size;
  std::vector<Range> calls;
  std::optional<std::size_t> failingCall;
  std::int64_t extraRows = 0;  // added to every full page

  platform::Task<std::vector<std::int64_t>> page(std::int64_t from, std::int64_t to) {
    calls.emplace_back(from, to);
    if (failingCall && calls.size() == *failingCall) throw std::runtime_error("page failed");
    std::vector<std::int64_t> rows;
    for (auto i = from; i <= to && i < size; ++i) rows.push_back(i);
    if (static_cast<std::int64_t>(rows.size()) == to - from + 1) {
      for (std::int64_t i = 0; i < extraRows; ++i) rows.push_back(-1);
    }
    co_return rows;
  }

  std::vector<std::int64_t> read(std::int64_t pageSize, std::int64_t maxRows) {
    return platform::testing::runToCompletion(paginateAll<std::int64_t>(
        pageSize, maxRows, [this](std::int64_t from, std::int64_t to) { return page(from, to); }));
  }
};

TEST(PagingTest, AsksForInclusiveRangesUpToTheMaximumAndStopsOnAShortPage) {
  struct Case {
    std::int64_t pageSize, maxRows, tableSize;
    std::vector<Range> calls;
    std::size_t rows;
  };
  const std::vector<Case> cases = {
      {1000, 0, 10, {}, 0},
      {1000, -5, 10, {}, 0},
      {1000, 1, 5, {{0, 0}}, 1},
      {1000, 5000, 10, {{0, 999}}, 10},
      {1000, 2500, 2600, {{0, 999}, {1000, 1999}, {2000, 2499}}, 2500},
      {1000, 5000, 1000, {{0, 999}, {1000, 1999}}, 1000},
      {1000, 3000, 9000, {{0, 999}, {1000, 1999}, {2000, 2999}}, 3000},
      {1000, 5000, 99999, {{0, 999}, {1000, 1999}, {2000, 2999}, {3000, 3999}, {4000, 4999}}, 5000},
      {0, 100, 10, {}, 0},
      {-1, 100, 10, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.pageSize) + "/" + std::to_string(c.maxRows) + "/" +
                 std::to_string(c.tableSize));
    FakeTable table{c.tableSize, {}, {}};
    EXPECT_EQ(table.read(c.pageSize, c.maxRows).size(), c.rows);
    EXPECT_EQ(table.calls, c.calls);
  }
}

TEST(PagingTest, KeepsAnOverlongPageAndEndsOnAFailureWithNothing) {
  FakeTable generous{5000, {}, {}, 1};
  EXPECT_EQ(generous.read(1000, 2000).size(), 2002u);
  EXPECT_EQ(generous.calls.size(), 2u);

  FakeTable failing{5000, {}, 2};
  EXPECT_THROW(failing.read(1000, 5000), std::runtime_error);
  EXPECT_EQ(failing.calls.size(), 2u);
}

TEST(PagingTest, AHugeMaximumDoesNotOverflowTheNextStart) {
  FakeTable table{10, {}, {}};
  const auto max = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(table.read(max, max).size(), 10u);
  EXPECT_EQ(table.calls, (std::vector<Range>{{0, max - 1}}));
}

}  // namespace
}  // namespace vorn
