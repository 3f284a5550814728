#include "testing/LoopbackAuth.h"
#include "testing/LoopbackBackend.h"
#include "testing/LoopbackRest.h"

#include <csignal>
#include <iostream>
#include <string_view>

#include <pthread.h>

// usage: vorn-loopback-backend [--progress-for-new-words]
// The option gives each word added a progress row due at once, so that a trial app can review
// the words it adds.
int main(int argc, char** argv) {
  const bool progressForNewWords =
      argc == 2 && std::string_view(argv[1]) == "--progress-for-new-words";
  if (argc > 2 || (argc == 2 && !progressForNewWords)) {
    std::cerr << "usage: vorn-loopback-backend [--progress-for-new-words]\n";
    return 2;
  }
  // Blocked before the server's threads start, so that they inherit the mask and the signal
  // reaches the wait below.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  platform::testing::LoopbackBackend backend;
  platform::testing::LoopbackRest rest(backend);
  rest.setProgressRowsForNewWords(progressForNewWords);
  platform::testing::LoopbackAuth auth(backend);
  // Nothing is e-mailed: the code is shown here, so that a person can sign in on this backend.
  auth.onCodeSent([](const std::string& email, const std::string& code) {
    std::cout << "code for " << email << ": " << code << std::endl;
  });
  std::cout << backend.url() << std::endl;
  int signal = 0;
  sigwait(&stop, &signal);
  return 0;
}
