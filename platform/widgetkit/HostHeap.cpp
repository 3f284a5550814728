#include "platform/widgetkit/HostHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace platform::widgetkit {

namespace {

constexpr std::size_t largePage = std::size_t{2} << 20;

}  // namespace

// A render's time goes as much to the kernel as to drawing: every page of memory first touched
// is a fault, and surfaces, groups, glyph caches, fonts and compression buffers touch some ten
// thousand. So the heap is made to hold them all and to serve them from large pages:
// - blocks of up to 32 MB come from the heap rather than from mappings of their own, and freed
//   memory stays in it, so a picture reuses the pages the one before touched;
// - the heap grows once, by far more than a render needs, and that range is asked of the kernel
//   in 2 MB pages, which fault in once per 2 MB instead of once per 4 KB. The range is only
//   address space: pages that are never touched cost nothing.
// Where the kernel gives no large pages the advice is ignored and the heap works as before.
void prepareHostHeap() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 96 << 20);
  auto* const start = static_cast<char*>(sbrk(0));
  // Larger than the heap's free top, so that the heap grows by it and the pad; volatile, so the
  // compiler keeps the allocation.
  void* volatile block = std::malloc(8 << 20);
  std::free(block);
  auto* const end = static_cast<char*>(sbrk(0));
  const auto first = (reinterpret_cast<std::uintptr_t>(start) + largePage - 1) & ~(largePage - 1);
  const auto last = reinterpret_cast<std::uintptr_t>(end) & ~(largePage - 1);
  if (start != reinterpret_cast<char*>(-1) && last > first) {
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
  // Later growth (a render larger than the range) is served in small pages, as usual.
  mallopt(M_TOP_PAD, 128 << 10);
}

}  // namespace platform::widgetkit
