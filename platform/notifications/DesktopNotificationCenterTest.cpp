#include "platform/notifications/DesktopNotificationCenter.h"

#include "platform/concurrency/MainActor.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/notifications/GLibThread.h"
#include "platform/notifications/NotificationError.h"
#include "testing/RunToCompletion.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>

namespace platform::notifications {
namespace {

using platform::testing::runToCompletion;
using platform::testing::runUntil;

constexpr const char* introspection = R"(
<node>
  <interface name='org.freedesktop.Notifications'>
    <method name='GetCapabilities'><arg type='as' direction='out'/></method>
    <method name='Notify'>
      <arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>
      <arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>
      <arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/>
    </method>
    <method name='CloseNotification'><arg type='u' direction='in'/></method>
    <method name='GetServerInformation'>
      <arg type='s' direction='out'/><arg type='s' direction='out'/>
      <arg type='s' direction='out'/><arg type='s' direction='out'/>
    </method>
    <signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>
    <signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>
  </interface>
</node>)";

GDBusConnection* connectToSessionBus() {
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!address) {
    return nullptr;
  }
  const auto flags =
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  GDBusConnection* connection =
      g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, nullptr);
  g_free(address);
  return connection;
}

// Waits until the bus has handled everything `connection` sent before.
void roundTrip(GDBusConnection* connection) {
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
      nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (reply) {
    g_variant_unref(reply);
  }
}

// The desktop's notification service as the test's own bus has it: it owns the service's
// name, answers the calls the centre makes, records what it is asked to show, and sends the
// signals a user's clicks would.
class FakeNotificationService {
 public:
  struct Shown {
    std::string appName;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    bool suppressSound = false;
    std::uint32_t id = 0;
  };

  explicit FakeNotificationService(std::vector<std::string> capabilities)
      : capabilities_(std::move(capabilities)) {}
  ~FakeNotificationService() {
    onThread([this] {
      if (connection_) {
        g_dbus_connection_unregister_object(connection_, registration_);
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
      }
      return 0;
    });
  }

  // False when there is no bus or the name is someone else's.
  bool start() {
    return onThread([this] {
      connection_ = connectToSessionBus();
      if (!connection_) {
        return false;
      }
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
      static const GDBusInterfaceVTable vtable{
          &FakeNotificationService::onCall, nullptr, nullptr, {}};
      registration_ =
          g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                            node->interfaces[0], &vtable, this, nullptr, nullptr);
      g_dbus_node_info_unref(node);
      GVariant* reply = g_dbus_connection_call_sync(
          connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName",
          g_variant_new("(su)", "org.freedesktop.Notifications", 4u /* do not queue */),
          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      std::uint32_t result = 0;
      if (reply) {
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
      }
      return registration_ != 0 && result == 1;  // the primary owner
    });
  }

  std::vector<Shown> shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }

  void emitActionInvoked(std::uint32_t id, const char* key) {
    emit("ActionInvoked", g_variant_new("(us)", id, key));
  }
  void emitClosed(std::uint32_t id) { emit("NotificationClosed", g_variant_new("(uu)", id, 2u)); }

  // The same click, sent by another client of the bus that does not own the service's name.
  void emitActionInvokedAsImpostor(std::uint32_t id, const char* key) {
    onThread([&] {
      GDBusConnection* impostor = connectToSessionBus();
      g_dbus_connection_emit_signal(impostor, nullptr, "/org/freedesktop/Notifications",
                                    "org.freedesktop.Notifications", "ActionInvoked",
                                    g_variant_new("(us)", id, key), nullptr);
      roundTrip(impostor);
      g_dbus_connection_close_sync(impostor, nullptr, nullptr);
      g_object_unref(impostor);
      return 0;
    });
  }

 private:
  template <typename F>
  auto onThread(F work) -> decltype(work()) {
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto result = task.get_future();
    auto shared = std::make_shared<decltype(task)>(std::move(task));
    thread_.invoke([shared] { (*shared)(); });
    return result.get();
  }

  void emit(const char* member, GVariant* parameters) {
    onThread([&] {
      g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/Notifications",
                                    "org.freedesktop.Notifications", member, parameters, nullptr);
      roundTrip(connection_);
      return 0;
    });
  }

  static void onCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakeNotificationService*>(data);
    const std::string name = method;
    if (name == "GetCapabilities") {
      GVariantBuilder list;
      g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
      for (const auto& capability : self->capabilities_) {
        g_variant_builder_add(&list, "s", capability.c_str());
      }
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &list));
    } else if (name == "Notify") {
      g_dbus_method_invocation_return_value(invocation,
                                            g_variant_new("(u)", self->record(parameters)));
    } else if (name == "GetServerInformation") {
      g_dbus_method_invocation_return_value(invocation,
                                            g_variant_new("(ssss)", "fake", "vorn", "1", "1.2"));
    } else {
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  std::uint32_t record(GVariant* parameters) {
    const char *appName, *icon, *summary, *body;
    std::uint32_t replaces = 0;
    GVariantIter* actions = nullptr;
    GVariant* hints = nullptr;
    gint32 timeout = 0;
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &appName, &replaces, &icon, &summary, &body,
                  &actions, &hints, &timeout);
    Shown shown{appName, summary, body, {}, false, 0};
    const char* action = nullptr;
    while (g_variant_iter_loop(actions, "&s", &action)) {
      shown.actions.emplace_back(action);
    }
    g_variant_iter_free(actions);
    gboolean suppress = FALSE;
    shown.suppressSound = g_variant_lookup(hints, "suppress-sound", "b", &suppress) && suppress;
    g_variant_unref(hints);
    std::lock_guard lock(mutex_);
    shown.id = static_cast<std::uint32_t>(shown_.size()) + 40;
    shown_.push_back(shown);
    return shown.id;
  }

  const std::vector<std::string> capabilities_;
  mutable std::mutex mutex_;
  std::vector<Shown> shown_;
  GDBusConnection* connection_ = nullptr;
  unsigned registration_ = 0;
  GLibThread thread_;  // last: stopped before the members above go
};

NotificationRequest requestIn(std::string identifier, double seconds, std::string body) {
  NotificationRequest request;
  request.identifier = std::move(identifier);
  request.content.title = "Vorn · apple";
  request.content.body = std::move(body);
  request.content.categoryIdentifier = "VORN_DAILY_REVIEW";
  request.content.userInfo = {{"action", "open_review"}};
  request.trigger.timeInterval = seconds;
  return request;
}

class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      previous_ = old;
    }
    setenv(name, value, 1);
  }
  ~ScopedEnvironment() {
    if (previous_) {
      setenv(name_, previous_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

TEST(DesktopNotificationCenter, WithoutASessionBusPermissionIsDeniedAndNothingThrows) {
  MainActor::adoptCurrentThread();
  ScopedEnvironment noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorn-test-bus");
  auto center = DesktopNotificationCenter::create();

  // Added before asking, so accepted; when it fires it cannot be shown, which is one line.
  DiagnosticCapture capture;
  runToCompletion(center->add(requestIn("early", 0.01, "body")));
  ASSERT_TRUE(runUntil([&] { return !capture.lines().empty(); }));
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_TRUE(
      capture.lines()[0].starts_with("DesktopNotificationCenter.show failed: no session bus:"))
      << capture.lines()[0];
  EXPECT_TRUE(runToCompletion(center->pendingNotificationRequests()).empty());

  EXPECT_FALSE(runToCompletion(center->requestAuthorization({.sound = true, .alert = true})));
  EXPECT_EQ(runToCompletion(center->authorizationStatus()), AuthorizationStatus::denied);
  EXPECT_THROW(runToCompletion(center->add(requestIn("late", 1, "body"))), NotificationError);
}

// These need a session bus of their own with the fake service on it; ctest runs them inside
// dbus-run-session with VORN_PRIVATE_SESSION_BUS set. Never on the user's own bus.
class DesktopNotificationCenterOnBus : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("VORN_PRIVATE_SESSION_BUS") == nullptr) {
      GTEST_SKIP() << "needs a private session bus (ctest runs this under dbus-run-session)";
    }
    MainActor::adoptCurrentThread();
  }

  void startService(std::vector<std::string> capabilities) {
    service.emplace(std::move(capabilities));
    if (!service->start()) {
      GTEST_SKIP() << "no session bus to export the notification service on";
    }
  }

  std::optional<FakeNotificationService> service;
  std::shared_ptr<DesktopNotificationCenter> center =
      DesktopNotificationCenter::create("Vorn Test");
};

TEST_F(DesktopNotificationCenterOnBus, ShowsEachRequestAtItsTimeAndHandsBackTheOneClicked) {
  startService({"actions", "body", "body-markup"});
  ASSERT_TRUE(runToCompletion(center->requestAuthorization({.sound = true, .alert = true})));
  EXPECT_EQ(runToCompletion(center->authorizationStatus()), AuthorizationStatus::authorized);

  NotificationRequest glance = requestIn("vorn.glance.1", 0.05, "苹果 <b>&");
  glance.content.subtitle = "n. · /ˈæp.əl/";
  glance.content.userInfo = {{"action", "open_word_detail"},
                             {"wordId", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}};
  NotificationRequest review = requestIn("vorn.review.2", 0.1, "3 个单词到点了,点开写几个");
  review.content.sound = NotificationSound::defaultSound;
  std::vector<NotificationRequest> opened;
  center->setDefaultActionHandler([&](const NotificationRequest& r) { opened.push_back(r); });
  runToCompletion(center->add(review));
  runToCompletion(center->add(glance));
  EXPECT_EQ(runToCompletion(center->pendingNotificationRequests()).size(), 2u);

  ASSERT_TRUE(runUntil([&] { return service->shown().size() == 2; }));
  const auto shown = service->shown();
  EXPECT_EQ(shown[0].appName, "Vorn Test");
  EXPECT_EQ(shown[0].summary, "Vorn · apple");
  EXPECT_EQ(shown[0].body, "n. · /ˈæp.əl/\n苹果 &lt;b&gt;&amp;");  // the service reads markup
  EXPECT_EQ(shown[0].actions, (std::vector<std::string>{"default", "打开"}));
  EXPECT_TRUE(shown[0].suppressSound);
  EXPECT_EQ(shown[1].body, "3 个单词到点了,点开写几个");
  EXPECT_FALSE(shown[1].suppressSound);
  ASSERT_TRUE(
      runUntil([&] { return runToCompletion(center->pendingNotificationRequests()).empty(); }));

  // Only the service that showed a notification speaks for it: another client's click is ignored.
  service->emitActionInvokedAsImpostor(shown[0].id, "default");
  service->emitActionInvoked(shown[0].id, "default");
  ASSERT_TRUE(runUntil([&] { return !opened.empty(); }));
  // Once closed, a late click on it does nothing; the other one still answers.
  service->emitClosed(shown[0].id);
  service->emitActionInvoked(shown[0].id, "default");
  service->emitActionInvoked(shown[1].id, "default");
  ASSERT_TRUE(runUntil([&] { return opened.size() >= 2; }));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].identifier, "vorn.glance.1");
  EXPECT_EQ(opened[0].content.userInfo, glance.content.userInfo);
  EXPECT_EQ(opened[1].identifier, "vorn.review.2");
}

TEST_F(DesktopNotificationCenterOnBus,
       ShowsNothingRemovedOrReplacedAndSendsPlainTextWithoutMarkup) {
  startService({"actions", "body"});
  ASSERT_TRUE(runToCompletion(center->requestAuthorization({.alert = true})));
  runToCompletion(center->add(requestIn("a", 0.05, "old")));
  runToCompletion(center->add(requestIn("b", 0.05, "removed")));
  center->removePendingNotificationRequests({"b"});
  runToCompletion(center->add(requestIn("a", 0.1, "<i>new</i>")));
  runToCompletion(center->add(requestIn("last", 0.15, "last")));

  ASSERT_TRUE(runUntil([&] { return service->shown().size() >= 2; }));
  ASSERT_TRUE(
      runUntil([&] { return runToCompletion(center->pendingNotificationRequests()).empty(); }));
  const auto shown = service->shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].body, "<i>new</i>");
  EXPECT_EQ(shown[1].body, "last");
}

TEST_F(DesktopNotificationCenterOnBus, WithoutANotificationServicePermissionIsDenied) {
  EXPECT_FALSE(runToCompletion(center->requestAuthorization({.alert = true})));
  EXPECT_EQ(runToCompletion(center->authorizationStatus()), AuthorizationStatus::denied);
}

}  // namespace
}  // namespace platform::notifications
