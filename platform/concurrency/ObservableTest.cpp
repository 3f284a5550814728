#include "platform/concurrency/Observable.h"

#include "testing/ChangeRecorder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

using testing::ChangeRecorder;

TEST(ObservableTest, AssignmentNotifiesOnlyWhenTheValueChanges) {
  Observable<std::string> phase("loading");
  ChangeRecorder recorder(phase);
  phase = "loading";
  phase = "question";
  phase.set("question");
  phase = "revealed";
  EXPECT_EQ(recorder.values(), (std::vector<std::string>{"question", "revealed"}));
  EXPECT_EQ(phase.get(), "revealed");
}

TEST(ObservableTest, OptionalsCompareByValueToo) {
  Observable<std::optional<int>> count;
  ChangeRecorder recorder(count);
  count = std::nullopt;
  count = 3;
  count = 3;
  count = std::nullopt;
  EXPECT_EQ(recorder.count(), 2);
}

struct NoEquality {
  int value = 0;
};

TEST(ObservableTest, TypesWithoutEqualityNotifyOnEveryAssignment) {
  Observable<NoEquality> property;
  int notified = 0;
  auto subscription = property.subscribe([&](const NoEquality&) { ++notified; });
  property = NoEquality{};
  property = NoEquality{};
  EXPECT_EQ(notified, 2);
}

TEST(ObservableTest, ChangesInPlaceAlwaysNotify) {
  Observable<std::vector<int>> pending;
  ChangeRecorder recorder(pending);
  pending.modify([](auto& list) { list.push_back(7); });
  pending.modify([](auto&) {});  // even one that changed nothing
  EXPECT_EQ(recorder.values(), (std::vector<std::vector<int>>{{7}, {7}}));
}

TEST(ObservableTest, ASubscriptionEndsWithItsToken) {
  Observable<int> value(0);
  int first = 0;
  int second = 0;
  auto keep = value.subscribe([&](int) { ++first; });
  {
    auto dropped = value.subscribe([&](int) { ++second; });
    value = 1;
  }
  value = 2;
  keep.reset();
  value = 3;
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 1);
}

TEST(ObservableTest, AnObserverMayUnsubscribeAnotherDuringANotification) {
  Observable<int> value(0);
  Subscription later;
  int laterCalls = 0;
  auto first = value.subscribe([&](int) { later.reset(); });
  later = value.subscribe([&](int) { ++laterCalls; });
  value = 1;
  value = 2;
  EXPECT_EQ(laterCalls, 0);
}

TEST(ObservableTest, ASubscriptionMayOutliveItsProperty) {
  Subscription subscription;
  {
    Observable<int> value(0);
    subscription = value.subscribe([](int) {});
  }
  subscription.reset();  // must not touch the destroyed property
  SUCCEED();
}

}  // namespace
}  // namespace platform
