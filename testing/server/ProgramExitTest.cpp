#include "VornKit/backend/VornSupabaseClient.h"
#include "platform/foundation/Uuid.h"
#include "testing/LoopbackAuth.h"
#include "testing/LoopbackBackend.h"
#include "testing/LoopbackRest.h"
#include "testing/RunToCompletion.h"
#include "testing/ScopedDataHome.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

using platform::testing::LoopbackBackend;
using platform::testing::LoopbackFault;
using platform::testing::runToCompletion;

#ifdef VORN_SANITIZED
constexpr int runs = 25;  // a sanitised child takes about a second
#else
constexpr int runs = 200;
#endif
constexpr int cardsPerRun = 2;

// The exit status of `program` run with `arguments`, as waitpid gives it; nothing when it could
// not be started.
std::optional<int> runProgram(const std::string& program, std::vector<std::string> arguments) {
  std::vector<char*> argv;
  arguments.insert(arguments.begin(), program);
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    return std::nullopt;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// A loopback backend whose review inserts are answered a few random milliseconds late, and a
// signed-in session in a data folder of its own that the child programs share.
class ProgramExitTest : public ::testing::Test {
 protected:
  ProgramExitTest() {
    server.setFaultChooser([](const platform::testing::LoopbackRequest& request,
                              std::size_t index) -> std::optional<LoopbackFault> {
      if (request.method != "POST" || request.path != "/rest/v1/reviews") return std::nullopt;
      std::minstd_rand random(static_cast<unsigned>(index) + 1);
      return LoopbackFault::delayed(std::chrono::milliseconds(random() % 4));
    });
    auto client = std::make_shared<vorn::VornSupabaseClient>(
        server.url(), std::string(LoopbackBackend::publishableKey));
    runToCompletion(client->auth.signInWithMagicLink(email, std::nullopt));
    user = runToCompletion(client->auth.verifyEmailOTP(email, auth.codeSentTo(email).value()));
  }

  // A ready word of the user whose progress row is due.
  void seedDueWord(const std::string& text) {
    const auto word = platform::Uuid::random().lowercaseString();
    rest.seed("words", R"({"id":")" + word + R"(","user_id":")" + user.lowercaseString() +
                           R"(","text":")" + text + R"(","raw_text":")" + text +
                           R"(","status":"ready"})");
    rest.seed("word_progress", R"({"word_id":")" + word + R"(","user_id":")" +
                                   user.lowercaseString() +
                                   R"(","due_at":"2024-04-01T00:00:00Z"})");
  }

  const std::string email = "learner@example.com";
  platform::testing::TemporaryDirectory dataHome;
  platform::testing::ScopedDataHome scopedDataHome{dataHome.path()};
  LoopbackBackend server;
  platform::testing::LoopbackRest rest{server};
  platform::testing::LoopbackAuth auth{server};
  platform::Uuid user;
};

TEST_F(ProgramExitTest, AnAppReturningFromMainWhileReviewsAreSentEndsCleanlyWithEveryReviewStored) {
  std::vector<std::string> abnormal;
  for (int run = 0; run < runs; ++run) {
    for (int card = 0; card < cardsPerRun; ++card)
      seedDueWord("word" + std::to_string(run) + "x" + std::to_string(card));
    const auto status =
        runProgram(VORN_RATING_CHILD, {server.url(), std::string(LoopbackBackend::publishableKey)});
    ASSERT_TRUE(status.has_value()) << "cannot start " << VORN_RATING_CHILD;
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
      abnormal.push_back("run " + std::to_string(run) + ": " +
                         (WIFSIGNALED(*status) ? "signal " + std::to_string(WTERMSIG(*status))
                                               : "status " + std::to_string(WEXITSTATUS(*status))));
    }
  }
  EXPECT_EQ(abnormal, std::vector<std::string>{});
  EXPECT_EQ(rest.rowCount("reviews"), static_cast<std::size_t>(runs * cardsPerRun));
}

}  // namespace
