#include "platform/widgetkit/HostHeap.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace platform::widgetkit {
namespace {

// The [heap] mappings of this process: their sizes in kB and whether each is advised for large
// pages ("hg" in its flags).
struct HeapMapping {
  long sizeKB = 0;
  bool largePages = false;
};

std::vector<HeapMapping> heapMappings() {
  std::ifstream smaps("/proc/self/smaps");
  std::vector<HeapMapping> mappings;
  bool inHeap = false;
  for (std::string line; std::getline(smaps, line);) {
    // A mapping starts with its address range; its fields follow as "Name: value".
    const std::string first = line.substr(0, line.find(' '));
    const bool header = !first.empty() && first.back() != ':';
    if (header) {
      inHeap = line.size() >= 6 && line.compare(line.size() - 6, 6, "[heap]") == 0;
      if (inHeap) mappings.emplace_back();
    } else if (inHeap && line.rfind("Size:", 0) == 0) {
      mappings.back().sizeKB = std::strtol(line.c_str() + 5, nullptr, 10);
    } else if (inHeap && line.rfind("VmFlags:", 0) == 0) {
      mappings.back().largePages = (line + " ").find(" hg ") != std::string::npos;
    }
  }
  return mappings;
}

TEST(HostHeapTest, GrowsTheHeapOnceIntoARangeAdvisedForLargePages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitiser's allocator keeps no heap of glibc's";
#elif defined(__has_feature)  // clang names its sanitisers only this way
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  GTEST_SKIP() << "the sanitiser's allocator keeps no heap of glibc's";
#endif
#endif
  if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled")) {
    GTEST_SKIP() << "this kernel has no transparent large pages";
  }
  prepareHostHeap();
  long advisedKB = 0;
  for (const auto& mapping : heapMappings()) {
    if (mapping.largePages) advisedKB += mapping.sizeKB;
  }
  EXPECT_GE(advisedKB, 64 << 10) << "the heap did not grow, or its range was not advised";

  // The heap serves as before: a block taken from the advised range holds what is written.
  auto* block = static_cast<unsigned char*>(std::malloc(4 << 20));
  ASSERT_NE(block, nullptr);
  std::memset(block, 0x5A, 4 << 20);
  EXPECT_EQ(block[(4 << 20) - 1], 0x5A);
  std::free(block);
}

}  // namespace
}  // namespace platform::widgetkit
