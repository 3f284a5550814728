#pragma once

namespace platform::notifications {

// Whether the user lets the app show notifications. A centre starts at `notDetermined` until the
// app has asked.
enum class AuthorizationStatus { notDetermined, denied, authorized, provisional, ephemeral };

// What the app asks permission for.
struct AuthorizationOptions {
  bool badge = false;
  bool sound = false;
  bool alert = false;

  friend bool operator==(const AuthorizationOptions&, const AuthorizationOptions&) = default;
};

}  // namespace platform::notifications
