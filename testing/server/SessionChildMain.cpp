#include "platform/backend/AuthSession.h"
#include "platform/backend/SessionHolder.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Clock.h"
#include "platform/keychain/SessionFile.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>

namespace {

using platform::backend::AuthSession;
using platform::backend::SessionHolder;

// Kept as an app keeps its auth client: to the very end, past the exit's wait for the work of
// the background pool.
std::shared_ptr<SessionHolder> holder;

platform::Task<void> signIn(AuthSession session, std::promise<void>& signedIn) {
  auto replacing = holder->replace(std::move(session));
  co_await std::move(replacing);
  signedIn.set_value();
}

}  // namespace

// An app process holding the session file: it signs in with the session given on the background
// pool, as the auth client's strand does, prints "signed in" once the sign-in has returned and
// returns from main at once.
// usage: vorn-session-child <folder> <key> <session as stored> <lock wait in ms>
int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const auto clock = platform::SystemClock::sharedPointer();
  auto file = std::make_shared<platform::keychain::SessionFile>(argv[1], argv[2]);
  holder = std::make_shared<SessionHolder>(file, clock, 30,
                                           std::chrono::milliseconds(std::stoi(argv[4])));
  holder->load();
  std::promise<void> signedIn;
  platform::spawnDetached(signIn(AuthSession::decode(argv[3], clock->now()), signedIn), "Sign-in");
  signedIn.get_future().wait();
  std::puts("signed in");
  std::fflush(stdout);
  return 0;
}
