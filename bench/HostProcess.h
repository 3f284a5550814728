#pragma once

// Running the widget host program as the widget host would, for the whole-process figures.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

inline double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// The host's `render` of the snapshot under `root`, to PNG in `root/out`, asked an hour after
// the sample's 09:30 on 2025-03-18 in Shanghai.
inline std::vector<std::string> renderArguments(const std::filesystem::path& root,
                                                const std::string& family,
                                                const std::string& scheme) {
  return {VORN_HOST_PROGRAM,
          "render",
          "--container-root",
          root.string(),
          "--family",
          family,
          "--scheme",
          scheme,
          "--format",
          "png",
          "--out-dir",
          (root / "out").string(),
          "--now",
          "2025-03-18T10:30:00+08:00",
          "--time-zone",
          "Asia/Shanghai"};
}

// Runs the host once with its output thrown away; false when it could not run or failed.
inline bool runHost(const std::vector<std::string>& arguments, rusage& usage) {
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (::wait4(pid, &status, 0, &usage) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bench
