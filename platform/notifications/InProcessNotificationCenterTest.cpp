#include "platform/notifications/InProcessNotificationCenter.h"

#include "platform/concurrency/MainActor.h"
#include "platform/notifications/NotificationError.h"
#include "testing/RequestIdentifiers.h"
#include "testing/RunToCompletion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace platform::notifications {
namespace {

using platform::testing::identifiers;
using platform::testing::runToCompletion;

NotificationRequest requestIn(std::string identifier, double seconds, std::string body = "body") {
  NotificationRequest request;
  request.identifier = std::move(identifier);
  request.content.title = "title";
  request.content.body = std::move(body);
  request.content.userInfo = {{"action", "open_review"}};
  request.trigger.timeInterval = seconds;
  return request;
}

class InProcessNotificationCenterTest : public ::testing::Test {
 protected:
  InProcessNotificationCenterTest() { MainActor::adoptCurrentThread(); }
  std::shared_ptr<InProcessNotificationCenter> center = InProcessNotificationCenter::create();
};

TEST_F(InProcessNotificationCenterTest,
       ReplacesBySameIdentifierRemovesByIdentifierAndDeliversEarliestFirst) {
  runToCompletion(center->add(requestIn("a", 60)));
  runToCompletion(center->add(requestIn("b", 10)));
  runToCompletion(center->add(requestIn("c", 30)));
  runToCompletion(center->add(requestIn("a", 20, "newer")));  // replaces the pending "a"
  EXPECT_EQ(identifiers(runToCompletion(center->pendingNotificationRequests())),
            (std::vector<std::string>{"b", "c", "a"}));

  center->removePendingNotificationRequests({"c", "unknown"});
  EXPECT_TRUE(center->advance(9.5).empty());
  const auto due = center->advance(20);  // at 29.5: b (10) and the newer a (20)
  EXPECT_EQ(identifiers(due), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(due[1].content.body, "newer");
  EXPECT_TRUE(center->pending().empty());
  EXPECT_EQ(center->delivered(), due);

  NotificationRequest opened;
  center->setDefaultActionHandler([&](const NotificationRequest& r) { opened = r; });
  EXPECT_TRUE(center->open("a"));
  EXPECT_EQ(opened.content.userInfo.at("action"), "open_review");
  EXPECT_FALSE(center->open("c"));  // removed before it fired
}

TEST_F(InProcessNotificationCenterTest, RefusesAnIntervalOrLatenessBoundOutOfRange) {
  for (double seconds : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(runToCompletion(center->add(requestIn("x", seconds))), NotificationError)
        << seconds;
  }
  for (double bound : {-1.0, std::nan("")}) {
    NotificationRequest request = requestIn("x", 5);
    request.latenessBound = bound;
    EXPECT_THROW(runToCompletion(center->add(request)), NotificationError) << bound;
  }
  EXPECT_TRUE(center->pending().empty());
}

TEST_F(InProcessNotificationCenterTest, PermissionFollowsTheAnswerAndADeniedCentreRefusesAdds) {
  EXPECT_EQ(runToCompletion(center->authorizationStatus()), AuthorizationStatus::notDetermined);
  runToCompletion(center->add(requestIn("before", 5)));  // not asked yet: accepted

  center->answerAuthorization(false, "the user could not be asked");
  EXPECT_THROW(runToCompletion(center->requestAuthorization({.alert = true})), NotificationError);
  EXPECT_EQ(runToCompletion(center->authorizationStatus()), AuthorizationStatus::notDetermined);

  center->answerAuthorization(false);
  EXPECT_FALSE(runToCompletion(center->requestAuthorization({.sound = true, .alert = true})));
  EXPECT_EQ(center->lastAuthorizationOptions(),
            (AuthorizationOptions{.sound = true, .alert = true}));
  EXPECT_EQ(runToCompletion(center->authorizationStatus()), AuthorizationStatus::denied);
  EXPECT_THROW(runToCompletion(center->add(requestIn("after", 5))), NotificationError);
  EXPECT_EQ(identifiers(center->pending()), std::vector<std::string>{"before"});

  center->answerAuthorization(true);
  EXPECT_TRUE(runToCompletion(center->requestAuthorization({.alert = true})));
  EXPECT_EQ(runToCompletion(center->authorizationStatus()), AuthorizationStatus::authorized);
}

}  // namespace
}  // namespace platform::notifications
