#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include "VornKit/backend/VornSupabaseClient.h"
#include "VornKit/model/StarterPacks.h"
#include "platform/concurrency/MainActor.h"
#include "platform/concurrency/Spawn.h"

// usage: vorn-consumer <backend URL> <publishable key> [e-mail]
// With an e-mail it first signs in there: it asks for the code sent to it on standard input.
int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: vorn-consumer <backend URL> <publishable key> [e-mail]\n";
    return 2;
  }
  std::shared_ptr<vorn::VornSupabaseClient> client;
  try {
    client = std::make_shared<vorn::VornSupabaseClient>(argv[1], argv[2]);
  } catch (const std::invalid_argument& error) {  // a URL that is not http(s), or malformed
    std::cerr << "vorn-consumer: " << error.what() << "\n";
    return 2;
  }
  std::optional<std::string> email;
  if (argc == 4) email = argv[3];
  int status = 1;
  platform::spawnOnMain([](auto client, auto email, int& status) -> platform::Task<void> {
    if (email) {
      // Tasks are named before they are awaited: g++ 12 mishandles arguments built in a co_await.
      auto send = client->auth.signInWithMagicLink(*email, std::nullopt);
      co_await std::move(send);
      std::cout << "code: " << std::flush;
      std::string code;
      std::getline(std::cin, code);
      auto verify = client->auth.verifyEmailOTP(*email, code);
      co_await std::move(verify);
    }
    const auto user = co_await client->currentUserId();
    const auto words = co_await client->listWords();
    std::cout << (user ? "signed in" : "signed out") << ", " << words.size() << " words, "
              << vorn::StarterPacks::all().size() << " starter packs\n";
    status = 0;
  }(client, email, status));
  platform::MainActor::context().run();
  return status;
}
