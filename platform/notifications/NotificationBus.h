#pragma once

// The desktop's notification service (the freedesktop notification interface) on the session
// D-Bus, spoken through GDBus on a thread of its own. The connection is private to this object
// (never the process's shared one, and it never ends the process when the bus goes away); it is
// made when first needed and made again after the bus has closed it. While it is open, the
// owner of the service's name is followed, so that a service which starts late or restarts is
// noticed.

#include "platform/concurrency/Task.h"
#include "platform/notifications/GLibThread.h"
#include "platform/notifications/NotificationRequest.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;

namespace platform::notifications {

class NotificationBus {
 public:
  // A notification on screen: the unique bus name of the service that shows it, and its id there.
  struct Shown {
    std::string service;
    std::uint32_t id = 0;
  };
  // A signal of the notification interface: the user took an action, or the notification closed.
  struct Event {
    enum class Kind { actionInvoked, closed };
    Kind kind = Kind::closed;
    std::string sender;  // the unique bus name that sent it
    std::uint32_t id = 0;
    std::string actionKey;
  };
  // Called on the bus thread.
  using EventHandler = std::function<void(const Event&)>;
  // Called on the bus thread with whether a service owns the notification name: once when the
  // connection is made, then at each change of owner. A closed connection counts as none.
  using ServiceHandler = std::function<void(bool present)>;

  // The key of the action a click on the notification takes.
  static constexpr const char* defaultActionKey = "default";

  NotificationBus(std::string applicationName, EventHandler onEvent, ServiceHandler onService);
  ~NotificationBus();
  NotificationBus(const NotificationBus&) = delete;
  NotificationBus& operator=(const NotificationBus&) = delete;

  // Connects in the background, so that the service is followed from now on. Without a bus,
  // the next probe or show tries again.
  void follow();

  // Whether a notification service answers on the session bus. Never throws.
  Task<bool> probe();

  // Shows the content now: the title as the summary, the subtitle (when set) and the body as the
  // body, with the default action, silent when the content has no sound. The texts are escaped
  // when the service reads markup in bodies. Nothing when nobody could show it: no bus, no
  // service, or one that went away or did not reply in time. Throws NotificationError when the
  // service answered with a refusal.
  Task<std::optional<Shown>> show(NotificationContent content);

 private:
  // These run on the bus thread.
  GDBusConnection* connection(std::string& error);
  void disconnect();
  std::optional<Shown> showHere(const NotificationContent& content);
  static void onSignal(GDBusConnection*, const char* sender, const char* path,
                       const char* interface, const char* member, GVariant* parameters, void* self);

  const std::string applicationName_;
  const EventHandler onEvent_;
  const ServiceHandler onService_;
  GDBusConnection* connection_ = nullptr;  // bus thread only
  unsigned subscription_ = 0;
  unsigned nameWatch_ = 0;
  GLibThread thread_;  // last: stopped first, before the members its work touches go
};

}  // namespace platform::notifications
