#pragma once

// The kit's one channel for best-effort failures and notes: one line to standard output per
// event. Tests capture the lines instead. Thread-safe: lines from several threads never mix.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Writes `line` and a line break to standard output, or to the innermost live
// DiagnosticCapture. Line breaks inside `line` become spaces, so one event stays one line.
void diagnostic(std::string_view line);

// While alive, collects every diagnostic line (from any thread) instead of printing it.
// Captures nest: the innermost one collects.
class DiagnosticCapture {
 public:
  DiagnosticCapture();
  ~DiagnosticCapture();
  DiagnosticCapture(const DiagnosticCapture&) = delete;
  DiagnosticCapture& operator=(const DiagnosticCapture&) = delete;

  // The lines collected so far, in order.
  std::vector<std::string> lines() const;

 private:
  friend void diagnostic(std::string_view line);

  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  DiagnosticCapture* outer_ = nullptr;
};

}  // namespace platform
