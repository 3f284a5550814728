#include "platform/ui/PNGRenderQueue.h"

#include <cairo.h>
#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/ui/PNGFile.h"
#include "platform/ui/Renderer.h"

namespace platform::ui {

namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// Pixel memory kept from one picture to the next.
class Canvas {
 public:
  // A clear ARGB32 surface of `size` over the canvas's memory, valid until the next call.
  Surface surface(ImageSize size) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, size.width);
    const std::size_t bytes =
        static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.height);
    if (bytes > capacity_) {
      // As aligned as Cairo's own surfaces, which pixman allocates with malloc, so that every
      // pixel goes through the same code.
      data_.reset(static_cast<unsigned char*>(std::malloc(std::max<std::size_t>(bytes, 1))));
      if (!data_) throw std::bad_alloc();
      capacity_ = bytes;
    }
    Surface surface(cairo_image_surface_create_for_data(data_.get(), CAIRO_FORMAT_ARGB32,
                                                        size.width, size.height, stride),
                    &cairo_surface_destroy);
    // Cleared as a new surface of Cairo's own starts, and so known to Cairo as clear as one is.
    cairo_t* cr = cairo_create(surface.get());
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_destroy(cr);
    return surface;
  }

 private:
  struct Free {
    void operator()(unsigned char* p) const { std::free(p); }
  };
  std::unique_ptr<unsigned char[], Free> data_;
  std::size_t capacity_ = 0;
};

}  // namespace

struct PNGRenderQueue::Slot {
  Canvas canvas;
  Surface surface{nullptr, &cairo_surface_destroy};
  std::size_t picture = 0;
  std::future<void> written;  // declared last, so destroyed first: it waits for the writer
};

PNGRenderQueue::PNGRenderQueue(double scale) : scale_(scale) {
  // Compression takes longer than drawing, so two pictures can be under way at once.
  for (int i = 0; i < 2; ++i) slots_.push_back(std::make_unique<Slot>());
}

PNGRenderQueue::~PNGRenderQueue() = default;

void PNGRenderQueue::collect(Slot& slot) {
  if (!slot.written.valid()) return;
  try {
    slot.written.get();
  } catch (...) {
    errors_.emplace_back(slot.picture, std::current_exception());
  }
  slot.surface.reset();
}

void PNGRenderQueue::add(const LayoutResult& layout, const std::filesystem::path& file) {
  Slot& slot = *slots_[added_ % slots_.size()];
  collect(slot);
  throwFirstError();
  slot.picture = added_++;
  slot.surface = slot.canvas.surface(imageSize(layout, scale_));
  drawImage(layout, scale_, slot.surface.get());
  slot.written = std::async(std::launch::async,
                            [surface = slot.surface.get(), file] { writePNGFile(surface, file); });
}

void PNGRenderQueue::finish() {
  for (auto& slot : slots_) collect(*slot);
  throwFirstError();
}

void PNGRenderQueue::throwFirstError() const {
  const auto first =
      std::min_element(errors_.begin(), errors_.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
  if (first != errors_.end()) std::rethrow_exception(first->second);
}

}  // namespace platform::ui
