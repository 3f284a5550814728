#pragma once

#include <exception>
#include <filesystem>
#include <future>
#include <memory>
#include <vector>

#include "platform/ui/Layout.h"

typedef struct _cairo_surface cairo_surface_t;

namespace platform::ui {

// Writes pictures as renderPNG does, the same bytes, in less time: a picture is drawn on the
// calling thread (text goes through the shared PangoTextMeasurer, which is not to be shared
// between threads) and compressed on a thread of its own while the caller lays out and draws
// the next. The pixels live in two buffers kept from picture to picture, as first touching fresh
// memory costs more than drawing into memory already mapped; each is as large as the largest
// picture drawn into it, so adding the largest pictures first keeps both small and leaves the
// shortest compression for the end.
class PNGRenderQueue {
 public:
  explicit PNGRenderQueue(double scale = 2);
  ~PNGRenderQueue();  // waits for the files under way; their errors are dropped
  PNGRenderQueue(const PNGRenderQueue&) = delete;
  PNGRenderQueue& operator=(const PNGRenderQueue&) = delete;

  // Draws `layout` now; the file is written later. Throws the error of an earlier picture that
  // could not be written, and then draws nothing.
  void add(const LayoutResult& layout, const std::filesystem::path& file);
  // Waits for every file. Throws as renderPNG does for the first picture added that could not
  // be written; pictures added after it may or may not have been.
  void finish();

 private:
  struct Slot;
  void collect(Slot& slot);
  void throwFirstError() const;
  double scale_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::size_t added_ = 0;
  std::vector<std::pair<std::size_t, std::exception_ptr>>
      errors_;  // by the order pictures were added
};

}  // namespace platform::ui
