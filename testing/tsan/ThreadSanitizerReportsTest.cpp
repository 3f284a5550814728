// ThreadSanitizer builds only. A race of our code in a callback that a GLib main loop or a
// GStreamer bus watch runs on its own thread must be reported under the suppressions and options
// the suite runs with (TSAN_OPTIONS, set by scripts/test), and the same program with the write
// moved before the hand-off must not be: a suppression that hides the one, or a hand-off that
// TSan cannot see in the other, fails here.

#include "platform/foundation/Files.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <ostream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct ChildRun {
  int status = -1;  // as waitpid gives it
  std::string errors;
};

// Runs the race program with `arguments`, its standard error kept in `folder`.
ChildRun runRaceProgram(const std::filesystem::path& folder, std::vector<std::string> arguments) {
  const std::string program = VORN_TSAN_RACE_PROGRAM;
  const std::string errors = (folder / "errors").string();
  arguments.insert(arguments.begin(), program);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  ChildRun run;
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program;
    return run;
  }
  ::waitpid(pid, &run.status, 0);
  run.errors = platform::readFile(errors);
  return run;
}

struct RaceCase {
  const char* where;
  const char* how;
  bool reported;
};

void PrintTo(const RaceCase& race, std::ostream* out) { *out << race.where << ' ' << race.how; }

class ThreadSanitizerReportsTest : public ::testing::TestWithParam<RaceCase> {};

TEST_P(ThreadSanitizerReportsTest, ARaceInACallbackIsReportedAndAnOrderedWriteIsNot) {
  const char* options = ::getenv("TSAN_OPTIONS");
  ASSERT_TRUE(options && std::string(options).find("suppressions=") != std::string::npos)
      << "run under scripts/test --tsan, whose TSAN_OPTIONS name testing/tsan.supp";
  platform::testing::TemporaryDirectory folder;
  const auto& [where, how, reported] = GetParam();
  const ChildRun run = runRaceProgram(folder.path(), {where, how});
  ASSERT_TRUE(WIFEXITED(run.status)) << run.errors;
  if (reported) {
    EXPECT_NE(WEXITSTATUS(run.status), 0) << run.errors;
    EXPECT_NE(run.errors.find("WARNING: ThreadSanitizer: data race"), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("RaceInCallbackMain.cpp"), std::string::npos) << run.errors;
  } else {
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.errors;
    EXPECT_EQ(run.errors.find("ThreadSanitizer"), std::string::npos) << run.errors;
  }
}

INSTANTIATE_TEST_SUITE_P(MainLoopAndBusWatch, ThreadSanitizerReportsTest,
                         ::testing::Values(RaceCase{"main-loop", "racing", true},
                                           RaceCase{"main-loop", "ordered", false},
                                           RaceCase{"bus-watch", "racing", true},
                                           RaceCase{"bus-watch", "ordered", false}),
                         [](const auto& info) {
                           std::string name = std::string(info.param.where) + "_" + info.param.how;
                           for (auto& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
