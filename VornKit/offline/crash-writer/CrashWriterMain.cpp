// Saves progress and answers cards through the offline data source in a loop until it is killed,
// and flushes the queues to the backend after every fourth step. Each call's line goes to
// standard output only once the call has returned, so every line read is a write the data
// source owes to its queue or the backend:
//   "p <word index> <step>"  the word's progress saved as last reviewed at 750000000 + step
//   "r <input>"              a card answered with that input
//
// usage: vorn-offline-crash-writer <backend URL> <data folder> <user id> <first step> <word id>...
// The session file is looked up under the data folder (XDG_DATA_HOME), the offline files in it.

#include "VornKit/offline/OfflineReviewDataSource.h"
#include "VornKit/offline/OfflineTestRecords.h"
#include "testing/LoopbackBackend.h"
#include "testing/RunToCompletion.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Unbuffered, so that a line is out before the next call starts.
void report(const std::string& line) {
  const std::string text = line + "\n";
  if (::write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    ::_exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) return 2;
  ::setenv("XDG_DATA_HOME", argv[2], 1);
  const auto user = platform::Uuid::parse(argv[3]);
  if (!user) return 2;
  const long first = std::stol(argv[4]);
  std::vector<platform::Uuid> words;
  for (int i = 5; i < argc; ++i) {
    const auto word = platform::Uuid::parse(argv[i]);
    if (!word) return 2;
    words.push_back(*word);
  }
  auto client = std::make_shared<vorn::VornSupabaseClient>(
      argv[1], std::string(platform::testing::LoopbackBackend::publishableKey));
  auto source =
      vorn::OfflineReviewDataSource::create(client, *user, std::filesystem::path(argv[2]));
  using platform::testing::runToCompletion;
  for (long step = first;; ++step) {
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
    if (step % 4 == 3) runToCompletion(source->flushPending());
  }
}
