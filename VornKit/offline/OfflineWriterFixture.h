#pragma once

// Test support (header only): the offline writer program (crash-writer/) run as child processes
// on one user's folder against a loopback backend, and what the test knows from their output:
// each word's newest returned save and every returned answer, to be found queued or stored.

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
#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace vorn::testing {

// One child, its standard input a pipe of ours and its standard output read line by line.
class WriterProcess {
 public:
  explicit WriterProcess(const std::vector<std::string>& arguments) {
    int out[2];
    int in[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (::pipe2(in, O_CLOEXEC) != 0) {
      ::close(out[0]);
      ::close(out[1]);
      throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    output_ = out[0];
    input_ = in[1];
    if (spawned != 0) {
      pid_ = -1;
      throw std::runtime_error("cannot start " + arguments.front());
    }
  }
  ~WriterProcess() {
    if (pid_ > 0) kill();
    ::close(output_);
    if (input_ >= 0) ::close(input_);
  }
  WriterProcess(const WriterProcess&) = delete;
  WriterProcess& operator=(const WriterProcess&) = delete;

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

  // Tells the child to go on by ending its standard input.
  void proceed() {
    ::close(input_);
    input_ = -1;
  }

  // Kills the child and gives how it ended; what it wrote before stays readable.
  int kill() {
    ::kill(pid_, SIGKILL);
    return wait();
  }

  // Waits for the child's end and gives how it ended.
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  int input_ = -1;
  std::string buffer_;
};

// The queues of the user's folder, read without a store (which would move an unreadable file
// aside quietly).
struct QueuedWrites {
  std::vector<PendingProgressWrite> progress;
  std::vector<PendingReviewWrite> reviews;
};

class OfflineWriterFixture {
 protected:
  static constexpr int kWords = 3;
  // Children's first steps lie this far apart, so that all saves of a child started later are
  // newer than an earlier child's, whatever order their writes reach the files in.
  static constexpr long kStepsPerRun = 1'000'000;
  static constexpr auto kFiles = platform::json::DateForm::secondsSince2001;

  OfflineWriterFixture() {
    std::string wordRows = "[", progressRows = "[";
    for (int i = 0; i < kWords; ++i) {
      words[i] = platform::Uuid::random();
      wordRows += (i ? "," : "") + wordRow(user, words[i]);
      progressRows += (i ? "," : "") + progressRow(user, words[i]);
    }
    rest.seed("words", wordRows + "]");
    rest.seed("word_progress", progressRows + "]");
  }

  // The command line of a child whose steps start at `firstStep`, `options` first.
  std::vector<std::string> writerArguments(long firstStep,
                                           const std::vector<std::string>& options = {}) const {
    std::vector<std::string> arguments = {VORN_CRASH_WRITER};
    arguments.insert(arguments.end(), options.begin(), options.end());
    for (const std::string& argument :
         {server.url(), base.string(), user.uuidString(), std::to_string(firstStep)}) {
      arguments.push_back(argument);
    }
    for (const auto& word : words) arguments.push_back(word.uuidString());
    return arguments;
  }

  // Takes note of a returned save ("p <word> <step>") or answer ("r <input>"); false for any
  // other line.
  bool take(const std::string& line) {
    if (line.starts_with("p ")) {
      const auto space = line.find(' ', 2);
      const int word = std::stoi(line.substr(2, space - 2));
      newest[word] = std::max(newest[word], std::stol(line.substr(space + 1)));
      return true;
    }
    if (line.starts_with("r ")) {
      answered.insert(line.substr(2));
      return true;
    }
    return false;
  }

  std::filesystem::path userFolder() const {
    return base / "offline_review" / user.lowercaseString();
  }

  // What the user's folder queues; a file that is not the store's own, or that cannot be read,
  // fails the test.
  QueuedWrites queued() const {
    QueuedWrites writes;
    for (const auto& entry : std::filesystem::directory_iterator(userFolder())) {
      const auto name = entry.path().filename().string();
      try {
        const auto bytes = platform::readFile(entry.path());
        if (name == ReviewSnapshotStore::progressQueueFileName) {
          writes.progress =
              platform::json::decode<std::vector<PendingProgressWrite>>(bytes, kFiles);
        } else if (name == ReviewSnapshotStore::reviewsQueueFileName) {
          writes.reviews = platform::json::decode<std::vector<PendingReviewWrite>>(bytes, kFiles);
        } else {
          ADD_FAILURE() << "a file that is not the store's own: " << name;
        }
      } catch (const std::exception& error) {
        ADD_FAILURE() << name << " is unreadable: " << error.what();
      }
    }
    return writes;
  }

  // How often the backend stores each answer.
  std::map<std::string, int> storedAnswers() const {
    std::map<std::string, int> stored;
    for (const Review& review : platform::json::decode<std::vector<Review>>(
             rest.rowsJSON("reviews"), platform::json::DateForm::iso8601)) {
      ++stored[review.input.value_or("")];
    }
    return stored;
  }

  // Every returned answer and each word's newest returned save is queued or on the backend.
  void expectNothingReturnedLost(const QueuedWrites& writes) const {
    const auto rows = platform::json::decode<std::vector<WordProgress>>(
        rest.rowsJSON("word_progress"), platform::json::DateForm::iso8601);
    for (int i = 0; i < kWords; ++i) {
      if (newest[i] < 0) continue;
      const double expected = 750000000.0 + static_cast<double>(newest[i]);
      const auto atLeastExpected = [&](std::optional<platform::Date> at) {
        return at && at->secondsSinceReferenceDate >= expected - 0.001;
      };
      const bool isQueued = std::ranges::any_of(writes.progress, [&](const auto& write) {
        return write.wordId == words[i] && atLeastExpected(write.update.lastReviewedAt);
      });
      const bool stored = std::ranges::any_of(rows, [&](const WordProgress& row) {
        return row.wordId == words[i] && atLeastExpected(row.lastReviewedAt);
      });
      EXPECT_TRUE(isQueued || stored)
          << "the save of word " << i << " at step " << newest[i] << " was lost";
    }
    std::set<std::string> kept;
    for (const auto& write : writes.reviews) kept.insert(write.review.input.value_or(""));
    for (const auto& [input, count] : storedAnswers()) kept.insert(input);
    for (const auto& input : answered) EXPECT_TRUE(kept.contains(input)) << input << " was lost";
  }

  platform::testing::TemporaryDirectory folder;
  const std::filesystem::path base = folder.path();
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

}  // namespace vorn::testing
