#include "platform/notifications/NotificationBus.h"

#include "platform/foundation/Text.h"
#include "platform/notifications/NotificationError.h"

#include <gio/gio.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace platform::notifications {
namespace {

constexpr const char* serviceName = "org.freedesktop.Notifications";
constexpr const char* objectPath = "/org/freedesktop/Notifications";
constexpr const char* interfaceName = "org.freedesktop.Notifications";
constexpr int callTimeoutMs = 5000;
// Shown next to the default action by services that draw actions as buttons.
constexpr const char* defaultActionLabel = "打开";

struct ErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
struct VariantDeleter {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantDeleter>;

// Why a call brought no reply: its text, and whether nobody was there to answer (no owner, an
// owner that left before replying, no reply in time, a closed connection) rather than a refusal.
struct CallFailure {
  std::string message;
  bool unanswered = false;
};

bool isUnanswered(const GError* error) {
  // Local failures (a closed connection, a timeout) never reached anyone.
  if (!g_dbus_error_is_remote_error(error)) {
    return true;
  }
  gchar* raw = g_dbus_error_get_remote_error(error);
  const std::string name = raw ? raw : "";
  g_free(raw);
  // The bus itself answers these for a name nobody owns or an owner that went away.
  for (const char* absent :
       {"org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
        "org.freedesktop.DBus.Error.NoReply", "org.freedesktop.DBus.Error.Timeout",
        "org.freedesktop.DBus.Error.TimedOut", "org.freedesktop.DBus.Error.Disconnected"}) {
    if (name == absent) {
      return true;
    }
  }
  return false;
}

// A blocking call; the reply, or nothing with `failure` set.
VariantPtr call(GDBusConnection* connection, const char* destination, const char* path,
                const char* interface, const char* method, GVariant* parameters,
                const char* replyType, CallFailure& failure) {
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, destination, path, interface, method, parameters, G_VARIANT_TYPE(replyType),
      G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr, &raw);
  if (raw) {
    std::unique_ptr<GError, ErrorDeleter> owned(raw);
    failure = {raw->message, isUnanswered(raw)};
    return nullptr;
  }
  return VariantPtr(reply);
}

// The service's capabilities; nothing when it does not answer. Calling the well-known name
// also starts a service the bus can activate.
std::optional<std::vector<std::string>> capabilities(GDBusConnection* connection,
                                                     CallFailure& failure) {
  VariantPtr reply = call(connection, serviceName, objectPath, interfaceName, "GetCapabilities",
                          nullptr, "(as)", failure);
  if (!reply) {
    return std::nullopt;
  }
  std::vector<std::string> result;
  GVariantIter* iter = nullptr;
  const char* capability = nullptr;
  g_variant_get(reply.get(), "(as)", &iter);
  while (g_variant_iter_loop(iter, "&s", &capability)) {
    result.emplace_back(capability);
  }
  g_variant_iter_free(iter);
  return result;
}

// Nothing when nobody answered; the service's own refusal is an error.
void throwIfRefused(const CallFailure& failure, const std::string& what) {
  if (!failure.unanswered) {
    throw NotificationError(what + failure.message);
  }
}

std::string escaped(const std::string& text) {
  gchar* markup = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
  std::string result(markup);
  g_free(markup);
  return result;
}

}  // namespace

NotificationBus::NotificationBus(std::string applicationName, EventHandler onEvent,
                                 ServiceHandler onService)
    : applicationName_(std::move(applicationName)),
      onEvent_(std::move(onEvent)),
      onService_(std::move(onService)) {}

NotificationBus::~NotificationBus() {
  thread_.invoke([this] { disconnect(); });
}

void NotificationBus::follow() {
  thread_.invoke([this] {
    std::string ignored;
    connection(ignored);
  });
}

Task<bool> NotificationBus::probe() {
  return thread_.run([this] {
    std::string error;
    CallFailure failure;
    GDBusConnection* bus = connection(error);
    return bus != nullptr && capabilities(bus, failure).has_value();
  });
}

Task<std::optional<NotificationBus::Shown>> NotificationBus::show(NotificationContent content) {
  return thread_.run([this, content = std::move(content)] { return showHere(content); });
}

GDBusConnection* NotificationBus::connection(std::string& error) {
  if (connection_ && !g_dbus_connection_is_closed(connection_)) {
    return connection_;
  }
  disconnect();
  GError* raw = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
  if (address) {
    const auto flags =
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    connection_ = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, &raw);
    g_free(address);
  }
  if (raw) {
    std::unique_ptr<GError, ErrorDeleter> owned(raw);
    error = raw->message;
    return nullptr;
  }
  // Made on this thread, so the signals are dispatched here. Any sender is let through and
  // checked against the service that showed the notification, since a subscription by
  // well-known name would trust whoever claims to send from it.
  subscription_ = g_dbus_connection_signal_subscribe(connection_, nullptr, interfaceName, nullptr,
                                                     objectPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                     &NotificationBus::onSignal, this, nullptr);
  // Also dispatched here; it reports the owner at once, then each change.
  nameWatch_ = g_bus_watch_name_on_connection(
      connection_, serviceName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, void* self) {
        static_cast<NotificationBus*>(self)->onService_(true);
      },
      [](GDBusConnection*, const char*, void* self) {
        static_cast<NotificationBus*>(self)->onService_(false);
      },
      this, nullptr);
  return connection_;
}

void NotificationBus::disconnect() {
  if (!connection_) {
    return;
  }
  if (nameWatch_ != 0) {
    g_bus_unwatch_name(nameWatch_);
    nameWatch_ = 0;
  }
  if (subscription_ != 0) {
    g_dbus_connection_signal_unsubscribe(connection_, subscription_);
    subscription_ = 0;
  }
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_object_unref(connection_);
  connection_ = nullptr;
}

std::optional<NotificationBus::Shown> NotificationBus::showHere(
    const NotificationContent& content) {
  std::string error;
  GDBusConnection* bus = connection(error);
  if (!bus) {
    return std::nullopt;
  }
  CallFailure failure;
  const auto serverCapabilities = capabilities(bus, failure);
  if (!serverCapabilities) {
    throwIfRefused(failure, "the notification service failed: ");
    return std::nullopt;
  }
  // The reply names the service's current owner, whose signals alone are believed later.
  VariantPtr owner =
      call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
           "GetNameOwner", g_variant_new("(s)", serviceName), "(s)", failure);
  if (!owner) {
    return std::nullopt;  // it left between the two calls
  }
  const char* service = nullptr;
  g_variant_get(owner.get(), "(&s)", &service);

  // Words and the user's own lines must show as written, never as markup; the summary is plain
  // text for every service.
  const bool markup = std::find(serverCapabilities->begin(), serverCapabilities->end(),
                                "body-markup") != serverCapabilities->end();
  // D-Bus strings must be well-formed UTF-8, or GLib refuses the whole message.
  const std::string title = text::validated(content.title);
  std::string body = text::validated(
      content.subtitle.empty() ? content.body : content.subtitle + "\n" + content.body);
  if (markup) {
    body = escaped(body);
  }

  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", defaultActionKey);
  g_variant_builder_add(&actions, "s", defaultActionLabel);
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (!content.sound) {
    g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
  }
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", applicationName_.c_str(), 0u, "",
                                       title.c_str(), body.c_str(), &actions, &hints, -1);
  VariantPtr reply =
      call(bus, service, objectPath, interfaceName, "Notify", parameters, "(u)", failure);
  if (!reply) {
    throwIfRefused(failure, "the notification service refused the notification: ");
    return std::nullopt;
  }
  Shown shown{service, 0};
  g_variant_get(reply.get(), "(u)", &shown.id);
  return shown;
}

void NotificationBus::onSignal(GDBusConnection*, const char* sender, const char*, const char*,
                               const char* member, GVariant* parameters, void* self) {
  auto* bus = static_cast<NotificationBus*>(self);
  Event event;
  event.sender = sender ? sender : "";
  const std::string name = member;
  if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    const char* key = nullptr;
    g_variant_get(parameters, "(u&s)", &event.id, &key);
    event.kind = Event::Kind::actionInvoked;
    event.actionKey = key;
  } else if (name == "NotificationClosed" &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    std::uint32_t reason = 0;
    g_variant_get(parameters, "(uu)", &event.id, &reason);
    event.kind = Event::Kind::closed;
  } else {
    return;
  }
  if (bus->onEvent_) {
    bus->onEvent_(event);
  }
}

}  // namespace platform::notifications
