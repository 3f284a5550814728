// The auth session's decoder, which reads both the server's answers and the stored session file:
// whatever it accepts must write a file that reads back as the same session.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "platform/backend/AuthSession.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using platform::backend::AuthSession;
  const platform::Date now{750000000};
  std::optional<AuthSession> session;
  try {
    session.emplace(AuthSession::decode(vorn::fuzz::bytes(data, size), now));
  } catch (const platform::json::DecodingError&) {
    return 0;
  }
  const std::string stored = session->encode();
  try {
    const AuthSession back = AuthSession::decode(stored, now);
    vorn::fuzz::check(back.encode() == stored, "a stored session reads back to the same file");
  } catch (const platform::json::DecodingError&) {
    vorn::fuzz::check(false, "a stored session reads back");
  }
  return 0;
}
