#include "testing/FakeNotificationService.h"

#include <gio/gio.h>

#include <cstdlib>
#include <future>
#include <memory>

namespace platform::testing {
namespace {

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

// Waits until the bus has handled everything `connection` sent before.
void roundTrip(GDBusConnection* connection) {
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
      nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (reply) {
    g_variant_unref(reply);
  }
}

}  // namespace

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

bool onPrivateSessionBus() { return std::getenv("VORN_PRIVATE_SESSION_BUS") != nullptr; }

FakeNotificationService::FakeNotificationService(std::vector<std::string> capabilities)
    : capabilities_(std::move(capabilities)) {}

FakeNotificationService::~FakeNotificationService() { stop(); }

template <typename F>
auto FakeNotificationService::onThread(F work) -> decltype(work()) {
  std::packaged_task<decltype(work())()> task(std::move(work));
  auto result = task.get_future();
  auto shared = std::make_shared<decltype(task)>(std::move(task));
  thread_.invoke([shared] { (*shared)(); });
  return result.get();
}

bool FakeNotificationService::start() {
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
        "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u /* no queue */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    std::uint32_t result = 0;
    if (reply) {
      g_variant_get(reply, "(u)", &result);
      g_variant_unref(reply);
    }
    return registration_ != 0 && result == 1;  // the primary owner
  });
}

void FakeNotificationService::stop() {
  onThread([this] {
    if (connection_) {
      g_dbus_connection_unregister_object(connection_, registration_);
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
      connection_ = nullptr;
      registration_ = 0;
    }
    return 0;
  });
}

std::vector<FakeNotificationService::Shown> FakeNotificationService::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

void FakeNotificationService::refuseNotify() {
  std::lock_guard lock(mutex_);
  refuseNotify_ = true;
}

void FakeNotificationService::emitActionInvoked(std::uint32_t id, const char* key) {
  emit("ActionInvoked", g_variant_new("(us)", id, key));
}

void FakeNotificationService::emitClosed(std::uint32_t id) {
  emit("NotificationClosed", g_variant_new("(uu)", id, 2u));
}

void FakeNotificationService::emitActionInvokedAsImpostor(std::uint32_t id, const char* key) {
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

void FakeNotificationService::emit(const char* member, GVariant* parameters) {
  onThread([&] {
    g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", member, parameters, nullptr);
    roundTrip(connection_);
    return 0;
  });
}

void FakeNotificationService::onCall(GDBusConnection*, const char*, const char*, const char*,
                                     const char* method, GVariant* parameters,
                                     GDBusMethodInvocation* invocation, void* data) {
  auto* self = static_cast<FakeNotificationService*>(data);
  const std::string name = method;
  if (name == "GetCapabilities") {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
    for (const auto& capability : self->capabilities_) {
      g_variant_builder_add(&list, "s", capability.c_str());
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &list));
  } else if (name == "Notify" && self->refusing()) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.Notifications.Error",
                                               "not now");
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

bool FakeNotificationService::refusing() const {
  std::lock_guard lock(mutex_);
  return refuseNotify_;
}

std::uint32_t FakeNotificationService::record(GVariant* parameters) {
  const char *appName, *icon, *summary, *body;
  std::uint32_t replaces = 0;
  GVariantIter* actions = nullptr;
  GVariant* hints = nullptr;
  gint32 timeout = 0;
  g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &appName, &replaces, &icon, &summary, &body,
                &actions, &hints, &timeout);
  Shown shown{appName, summary, body, {}, false, 0, std::chrono::steady_clock::now()};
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

}  // namespace platform::testing
