#include "platform/foundation/Diagnostics.h"

#include <algorithm>
#include <cstdio>

namespace platform {
namespace {

std::mutex& channelMutex() {
  static std::mutex mutex;
  return mutex;
}

DiagnosticCapture*& innermostCapture() {
  static DiagnosticCapture* capture = nullptr;
  return capture;
}

}  // namespace

void diagnostic(std::string_view line) {
  std::string text(line);
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  std::lock_guard lock(channelMutex());
  if (DiagnosticCapture* capture = innermostCapture()) {
    std::lock_guard captureLock(capture->mutex_);
    capture->lines_.push_back(std::move(text));
    return;
  }
  text.push_back('\n');
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

DiagnosticCapture::DiagnosticCapture() {
  std::lock_guard lock(channelMutex());
  outer_ = innermostCapture();
  innermostCapture() = this;
}

DiagnosticCapture::~DiagnosticCapture() {
  std::lock_guard lock(channelMutex());
  // Captures normally end innermost first; if not, unlink this one wherever it sits.
  DiagnosticCapture** link = &innermostCapture();
  while (*link != nullptr && *link != this) link = &(*link)->outer_;
  if (*link == this) *link = outer_;
}

std::vector<std::string> DiagnosticCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

}  // namespace platform
