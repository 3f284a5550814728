// The extension's program as a process, where its answer or its pictures cannot be written: a
// full disk, a closed output, a reader that went away, a folder with no room left.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/foundation/Files.h"
#include "testing/TemporaryDirectory.h"

extern char** environ;

namespace vorn {
namespace {

enum class Output { deviceFull, closed, pipeWithoutReader, discarded };

struct Outcome {
  int status = -1;  // the exit status; -1 when the program did not exit by itself
  std::string errors;
};

class VornWidgetsProgramTest : public ::testing::Test {
 protected:
  VornWidgetsProgramTest() { std::filesystem::create_directories(pictures()); }

  std::filesystem::path pictures() const { return folder_.path() / "pictures"; }

  // Runs the program with `arguments` (and an empty app-group root), its standard output set up
  // as `output`, SIGPIPE ignored, and no file allowed to grow past `fileSizeLimit` bytes.
  Outcome run(std::vector<std::string> arguments, Output output,
              rlim_t fileSizeLimit = RLIM_INFINITY) const {
    arguments.insert(arguments.begin(), VORN_WIDGETS_PROGRAM);
    arguments.insert(arguments.end(), {"--container-root", folder_.path().string()});
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The program's leaks at exit are the library caches the test binaries suppress; what is
    // looked at here is how it exits.
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
      if (std::strncmp(*variable, "ASAN_OPTIONS=", 13) != 0) variables.emplace_back(*variable);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    variables.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    const auto errorsFile = folder_.path() / "errors";
    const int errors = ::open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int out = -1;
    if (output == Output::deviceFull) out = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (output == Output::discarded) out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (output == Output::pipeWithoutReader) {
      int ends[2];
      EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
      ::close(ends[0]);
      out = ends[1];
    }
    const pid_t pid = ::fork();
    if (pid == 0) {  // only async-signal-safe calls until exec
      if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
      } else {
        ::close(STDOUT_FILENO);
      }
      ::dup2(errors, STDERR_FILENO);
      ::signal(SIGPIPE, SIG_IGN);
      ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    if (out >= 0) ::close(out);
    ::close(errors);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, platform::readFile(errorsFile)};
  }

  // The names in the pictures' folder, hidden ones included.
  std::vector<std::string> picturesFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(pictures()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  platform::testing::TemporaryDirectory folder_;
};

TEST_F(VornWidgetsProgramTest, AnAnswerThatCannotBeWrittenExitsOneWithOneLine) {
  const struct {
    Output output;
    std::vector<std::string> arguments;
    const char* reason;
  } cases[] = {
      {Output::deviceFull, {"snapshot"}, "No space left on device"},
      {Output::deviceFull, {"render", "--out-dir", pictures().string()}, "No space left on device"},
      {Output::closed, {"timeline"}, "Bad file descriptor"},
      {Output::pipeWithoutReader, {"describe"}, "Broken pipe"},
      {Output::pipeWithoutReader, {"--help"}, "Broken pipe"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run(c.arguments, c.output);
    EXPECT_EQ(outcome.status, 1) << c.arguments[0] << ": " << outcome.errors;
    EXPECT_EQ(outcome.errors,
              std::string("VornWidgets: cannot write the answer: ") + c.reason + "\n")
        << c.arguments[0];
  }
}

TEST_F(VornWidgetsProgramTest, APictureThatCannotBeWrittenWholeLeavesTheOldOneAndNoTemporary) {
  const auto old = pictures() / "VornedWordWidget-systemSmall-light.png";
  std::ofstream(old) << "the old picture";
  // What a render killed mid-write leaves; the next render clears it.
  std::ofstream(pictures() / ".VornedWordWidget-systemSmall-light.png.tmp-a1B2c3") << "cut";
  // Room for the old picture and the error line, not for any whole new picture.
  constexpr rlim_t room = 8192;
  for (const char* format : {"png", "svg"}) {
    const Outcome outcome = run({"render", "--out-dir", pictures().string(), "--format", format},
                                Output::discarded, room);
    EXPECT_EQ(outcome.status, 1) << format << ": " << outcome.errors;
    EXPECT_NE(outcome.errors.find(": File too large\n"), std::string::npos) << outcome.errors;
    EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << outcome.errors;
    EXPECT_EQ(picturesFolder(), std::vector<std::string>{old.filename().string()}) << format;
    EXPECT_EQ(platform::readFile(old), "the old picture");
  }
}

}  // namespace
}  // namespace vorn
