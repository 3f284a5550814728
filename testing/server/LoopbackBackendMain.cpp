#include "testing/LoopbackAuth.h"
#include "testing/LoopbackBackend.h"
#include "testing/LoopbackRest.h"

#include <csignal>
#include <iostream>

#include <pthread.h>

int main() {
  // Blocked before the server's threads start, so that they inherit the mask and the signal
  // reaches the wait below.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  platform::testing::LoopbackBackend backend;
  platform::testing::LoopbackRest rest(backend);
  platform::testing::LoopbackAuth auth(backend);
  std::cout << backend.url() << std::endl;
  int signal = 0;
  sigwait(&stop, &signal);
  return 0;
}
