#include <iostream>
#include "VornKit/backend/VornSupabaseClient.h"
#include "platform/concurrency/MainActor.h"
#include "platform/concurrency/Spawn.h"

// usage: vorn-consumer <backend URL> <publishable key>
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  auto client = std::make_shared<vorn::VornSupabaseClient>(argv[1], argv[2]);
  int status = 1;
  platform::spawnOnMain([](auto client, int& status) -> platform::Task<void> {
    const auto user = co_await client->currentUserId();
    const auto words = co_await client->listWords();
    std::cout << (user ? "signed in" : "signed out") << ", " << words.size() << " words\n";
    status = 0;
  }(client, status));
  platform::MainActor::context().run();
  return status;
}
