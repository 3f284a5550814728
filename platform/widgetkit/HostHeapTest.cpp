#include "platform/widgetkit/HostHeap.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace platform::widgetkit {
namespace {

// The [heap] mappings of this process: their address ranges and whether each is advised for
// large pages ("hg" in its flags).
struct HeapMapping {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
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
      if (!inHeap) continue;
      char* dash = nullptr;
      HeapMapping mapping;
      mapping.start = std::strtoull(first.c_str(), &dash, 16);
      mapping.end = std::strtoull(dash + 1, nullptr, 16);
      mappings.push_back(mapping);
    } else if (inHeap && line.rfind("VmFlags:", 0) == 0) {
      mappings.back().largePages = (line + " ").find(" hg ") != std::string::npos;
    }
  }
  return mappings;
}

TEST(HostHeapTest, GrowsTheHeapOnceIntoARangeAdvisedForLargePages) {
#ifdef VORN_SANITIZED
  GTEST_SKIP() << "the sanitiser's allocator keeps no heap of glibc's";
#endif
  if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled")) {
    GTEST_SKIP() << "this kernel has no transparent large pages";
  }
  prepareHostHeap();
  // A block of a few megabytes, as a picture's surface is, lies in the advised range (but for
  // its start, which may fall in the heap's older part before the first 2 MB boundary).
  constexpr std::size_t blockBytes = 4 << 20;
  void* volatile block = std::malloc(blockBytes);
  ASSERT_NE(block, nullptr);
  const auto address = reinterpret_cast<std::uintptr_t>(block) + blockBytes - 1;
  std::uintptr_t advisedBytes = 0;
  bool blockAdvised = false;
  for (const auto& mapping : heapMappings()) {
    if (!mapping.largePages) continue;
    advisedBytes += mapping.end - mapping.start;
    blockAdvised = blockAdvised || (address >= mapping.start && address < mapping.end);
  }
  std::free(block);
  EXPECT_GE(advisedBytes, std::uintptr_t{64} << 20)
      << "the heap did not grow, or its range was not advised";
  EXPECT_TRUE(blockAdvised) << "the block ends outside the advised range";
}

}  // namespace
}  // namespace platform::widgetkit
