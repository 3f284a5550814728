// Saves progress and answers cards through the offline data source, one step after another.
// Each call's line goes to standard output only once the call has returned, so every line read
// is a write the data source owes to its queue or the backend:
//   "p <word index> <step>"  the word's progress saved as last reviewed at 750000000 + step
//   "r <input>"              a card answered with that input
//
// usage: vorn-offline-crash-writer [--steps <count> <flush every>] <backend URL> <data folder>
//                                  <user id> <first step> <word id>...
// Without --steps it goes on until it is killed, and flushes the queues to the backend after
// every fourth step. With --steps it makes <count> steps, flushing after every <flush every>-th
// (never for 0), prints "rated", waits for the end of its standard input, flushes, prints
// "flushed" and exits: so that several of them can rate and then flush at once.
// The session file is looked up under the data folder (XDG_DATA_HOME), the offline files in it.

#include "VornKit/offline/OfflineReviewDataSource.h"
#include "VornKit/offline/OfflineTestRecords.h"
#include "testing/LoopbackBackend.h"
#include "testing/RunToCompletion.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

// Long enough to wait for another writer's flush of many entries, under the sanitizers too.
constexpr std::chrono::milliseconds kFlushTimeout{120'000};

// Unbuffered, so that a line is out before the next call starts.
void report(const std::string& line) {
  const std::string text = line + "\n";
  if (::write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    ::_exit(3);
}

// Blocks until standard input ends.
void awaitEndOfInput() {
  char chunk[64];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got == 0 || (got < 0 && errno != EINTR)) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<long> steps;
  long flushEvery = 4;
  int at = 1;
  if (argc > 3 && std::string(argv[1]) == "--steps") {
    steps = std::stol(argv[2]);
    flushEvery = std::stol(argv[3]);
    at = 4;
  }
  if (argc - at < 5) return 2;
  ::setenv("XDG_DATA_HOME", argv[at + 1], 1);
  const auto user = platform::Uuid::parse(argv[at + 2]);
  if (!user) return 2;
  const long first = std::stol(argv[at + 3]);
  std::vector<platform::Uuid> words;
  for (int i = at + 4; i < argc; ++i) {
    const auto word = platform::Uuid::parse(argv[i]);
    if (!word) return 2;
    words.push_back(*word);
  }
  auto client = std::make_shared<vorn::VornSupabaseClient>(
      argv[at], std::string(platform::testing::LoopbackBackend::publishableKey));
  auto source =
      vorn::OfflineReviewDataSource::create(client, *user, std::filesystem::path(argv[at + 1]));
  using platform::testing::runToCompletion;
  for (long step = first; !steps || step < first + *steps; ++step) {
    const std::size_t word = static_cast<std::size_t>(step) % words.size();
    runToCompletion(source->saveProgress(
        words[word], *user,
        vorn::testing::sampleUpdate(platform::Date{750000000.0 + static_cast<double>(step)})));
    report("p " + std::to_string(word) + " " + std::to_string(step));
    const std::string input = "answer-" + std::to_string(step);
    runToCompletion(
        source->insertReview(vorn::ReviewInsert{words[word], vorn::ReviewMode::dictation, input,
                                                true, vorn::ReviewRating::good, 1000},
                             *user));
    report("r " + input);
    if (flushEvery > 0 && (step - first) % flushEvery == flushEvery - 1)
      runToCompletion(source->flushPending(), kFlushTimeout);
  }
  report("rated");
  awaitEndOfInput();
  runToCompletion(source->flushPending(), kFlushTimeout);
  report("flushed");
  return 0;
}
