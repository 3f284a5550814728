// A process saving progress and answering cards offline is killed with SIGKILL at random moments
// (seeded) and started again on the same folder, as a user's app may be: every save and answer
// that had returned must still be queued or on the backend, every file must stay readable, and
// once a store is made on the folder it may hold nothing but the store's own files.

#include "VornKit/model/Review.h"
#include "VornKit/model/WordProgress.h"
#include "VornKit/offline/OfflineFixture.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vorn {
namespace {

using namespace vorn::testing;
namespace fs = std::filesystem;

#ifdef VORN_SANITIZED
constexpr int kKills = 20;  // each start of the sanitized child costs several times more
#else
constexpr int kKills = 50;
#endif
constexpr unsigned kSeed = 31001;
constexpr int kWords = 3;
constexpr long kStepsPerRun = 1'000'000;  // each run's steps, so every run's saves are newer
constexpr auto kFiles = platform::json::DateForm::secondsSince2001;

// The child of one run, its standard output read line by line.
class Writer {
 public:
  explicit Writer(const std::vector<std::string>& arguments) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    output_ = fds[0];
    if (spawned != 0) {
      ::close(output_);
      throw std::runtime_error("cannot start " + arguments.front());
    }
  }
  ~Writer() {
    if (pid_ > 0) kill();
    ::close(output_);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // The next line, or nothing at the end of the output or when none comes for a minute.
  std::optional<std::string> line() {
    for (;;) {
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      pollfd ready{output_, POLLIN, 0};
      if (::poll(&ready, 1, 60'000) == 0) return std::nullopt;
      char chunk[4096];
      const auto got = ::read(output_, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // Kills the child and gives how it ended; what it wrote before stays readable.
  int kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string buffer_;
};

class OfflineKillTest : public ::testing::Test {
 protected:
  OfflineKillTest() {
    std::string wordRows = "[", progressRows = "[";
    for (int i = 0; i < kWords; ++i) {
      words[i] = platform::Uuid::random();
      wordRows += (i ? "," : "") + wordRow(user, words[i]);
      progressRows += (i ? "," : "") + progressRow(user, words[i]);
    }
    rest.seed("words", wordRows + "]");
    rest.seed("word_progress", progressRows + "]");
  }

  // Reads a run's lines until `lines` have come, waits `afterwards`, kills it and reads the rest.
  void runAndKill(long firstStep, int lines, std::chrono::microseconds afterwards) {
    std::vector<std::string> arguments = {VORN_CRASH_WRITER, server.url(), base.string(),
                                          user.uuidString(), std::to_string(firstStep)};
    for (const auto& word : words) arguments.push_back(word.uuidString());
    Writer writer(arguments);
    int read = 0;
    while (read < lines) {
      const auto line = writer.line();
      ASSERT_TRUE(line) << "the writer ended or stalled by itself";
      take(*line);
      ++read;
    }
    std::this_thread::sleep_for(afterwards);
    const int status = writer.kill();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    while (const auto line = writer.line()) take(*line);
  }

  void take(const std::string& line) {
    if (line.starts_with("p ")) {
      const auto space = line.find(' ', 2);
      const int word = std::stoi(line.substr(2, space - 2));
      newest[word] = std::max(newest[word], std::stol(line.substr(space + 1)));
    } else if (line.starts_with("r ")) {
      answered.insert(line.substr(2));
    } else {
      ADD_FAILURE() << "unexpected line " << line;
    }
  }

  fs::path userFolder() const { return base / "offline_review" / user.lowercaseString(); }

  std::size_t leftoverTemporaries() const {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(userFolder()))
      count += entry.path().filename().string().find(".tmp-") != std::string::npos;
    return count;
  }

  // The state a restart meets: the store's folder after a store is made, and what it holds.
  void checkAfterRestart() {
    const ReviewSnapshotStore store(user, base);
    std::vector<PendingProgressWrite> progress;
    std::vector<PendingReviewWrite> reviews;
    for (const auto& entry : fs::directory_iterator(userFolder())) {
      const auto name = entry.path().filename().string();
      // Read here without the store, which would move an unreadable file aside quietly.
      try {
        const auto bytes = platform::readFile(entry.path());
        if (name == ReviewSnapshotStore::progressQueueFileName) {
          progress = platform::json::decode<std::vector<PendingProgressWrite>>(bytes, kFiles);
        } else if (name == ReviewSnapshotStore::reviewsQueueFileName) {
          reviews = platform::json::decode<std::vector<PendingReviewWrite>>(bytes, kFiles);
        } else {
          ADD_FAILURE() << "a file that is not the store's own: " << name;
        }
      } catch (const std::exception& error) {
        ADD_FAILURE() << name << " is unreadable: " << error.what();
      }
    }

    const auto rows = platform::json::decode<std::vector<WordProgress>>(
        rest.rowsJSON("word_progress"), platform::json::DateForm::iso8601);
    for (int i = 0; i < kWords; ++i) {
      if (newest[i] < 0) continue;
      const double expected = 750000000.0 + static_cast<double>(newest[i]);
      const auto atLeastExpected = [&](std::optional<platform::Date> at) {
        return at && at->secondsSinceReferenceDate >= expected - 0.001;
      };
      const bool queued = std::ranges::any_of(progress, [&](const PendingProgressWrite& write) {
        return write.wordId == words[i] && atLeastExpected(write.update.lastReviewedAt);
      });
      const bool stored = std::ranges::any_of(rows, [&](const WordProgress& row) {
        return row.wordId == words[i] && atLeastExpected(row.lastReviewedAt);
      });
      EXPECT_TRUE(queued || stored)
          << "the save of word " << i << " at step " << newest[i] << " was lost";
    }
    std::set<std::string> kept;
    for (const auto& write : reviews) kept.insert(write.review.input.value_or(""));
    for (const Review& review : platform::json::decode<std::vector<Review>>(
             rest.rowsJSON("reviews"), platform::json::DateForm::iso8601)) {
      kept.insert(review.input.value_or(""));
    }
    for (const auto& input : answered) EXPECT_TRUE(kept.contains(input)) << input << " was lost";
  }

  platform::testing::TemporaryDirectory folder;
  const fs::path base = folder.path();
  platform::testing::LoopbackBackend server;
  platform::testing::LoopbackRest rest{server};
  platform::testing::LoopbackAuth auth{server};
  // Signs the user in once; each child finds the session in the same data folder.
  std::shared_ptr<VornSupabaseClient> client = facadeOn(server, base);
  const platform::Uuid user = signIn(*client, auth, kEmail);
  std::array<platform::Uuid, kWords> words;
  std::array<long, kWords> newest = {-1, -1, -1};
  std::set<std::string> answered;
};

TEST_F(OfflineKillTest, KilledAtRandomMomentsLosesNoReturnedWriteAndLeavesNothingBehind) {
  std::mt19937 rng(kSeed);
  std::size_t temporariesLeftByKills = 0;
  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round) + " of seed " + std::to_string(kSeed));
    const int lines = std::uniform_int_distribution<>(1, 24)(rng);
    const std::chrono::microseconds afterwards{std::uniform_int_distribution<>(0, 3000)(rng)};
    runAndKill(round * kStepsPerRun, lines, afterwards);
    temporariesLeftByKills += leftoverTemporaries();
    checkAfterRestart();
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_FALSE(answered.empty());
  std::printf("%d kills left %zu temporaries, each removed by the next store\n", kKills,
              temporariesLeftByKills);
}

}  // namespace
}  // namespace vorn
