#pragma once

// Tests only: the desktop's notification service as a test's own session bus has it. It owns
// the service's name while it runs, answers the calls a notification centre makes, records
// what it is asked to show, and sends the signals a user's clicks would. Stopping it (or
// destroying it) leaves the bus, so the name has no owner until another one starts.

#include "platform/notifications/GLibThread.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GDBusMethodInvocation GDBusMethodInvocation;
typedef struct _GVariant GVariant;

namespace platform::testing {

class FakeNotificationService {
 public:
  struct Shown {
    std::string appName;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    bool suppressSound = false;
    std::uint32_t id = 0;
    std::chrono::steady_clock::time_point at;  // when the Notify call came
  };

  explicit FakeNotificationService(std::vector<std::string> capabilities);
  ~FakeNotificationService();
  FakeNotificationService(const FakeNotificationService&) = delete;
  FakeNotificationService& operator=(const FakeNotificationService&) = delete;

  // False when there is no bus or the name is someone else's.
  bool start();
  // Leaves the bus; what it showed stays recorded.
  void stop();

  std::vector<Shown> shown() const;
  // From now on Notify is answered with an error, as a service that turns the call down.
  void refuseNotify();

  void emitActionInvoked(std::uint32_t id, const char* key);
  void emitClosed(std::uint32_t id);
  // The same click, sent by another client of the bus that does not own the service's name.
  void emitActionInvokedAsImpostor(std::uint32_t id, const char* key);

 private:
  template <typename F>
  auto onThread(F work) -> decltype(work());
  void emit(const char* member, GVariant* parameters);
  static void onCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, void* data);
  std::uint32_t record(GVariant* parameters);
  bool refusing() const;

  const std::vector<std::string> capabilities_;
  mutable std::mutex mutex_;
  std::vector<Shown> shown_;
  bool refuseNotify_ = false;
  GDBusConnection* connection_ = nullptr;  // on the thread only
  unsigned registration_ = 0;
  platform::notifications::GLibThread thread_;  // last: stopped before the members above go
};

// A connection of its own to the session bus, or nothing without one.
GDBusConnection* connectToSessionBus();

// Whether the session bus is the test's own: ctest runs the bus tests inside dbus-run-session
// with VORN_PRIVATE_SESSION_BUS set. Tests skip otherwise, so they never touch the user's bus.
bool onPrivateSessionBus();

// What a bus test says when it skips for want of one: how to run it by hand.
inline constexpr const char* privateSessionBusNeeded =
    "needs a private session bus: run it as dbus-run-session -- env VORN_PRIVATE_SESSION_BUS=1 "
    "<test binary> (ctest does)";

}  // namespace platform::testing
