#pragma once

// What a piece of work leaves resident, and its peak, read from /proc/self (Linux).
//
// The work runs on a thread of its own and is measured while that thread still lives: a pool
// thread lives as long as the process, so what it keeps for itself (its thread-local buffers,
// its malloc arena) counts as kept.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

namespace bench {

inline double residentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
         (1024.0 * 1024.0);
}

// The high-water mark of the resident size (VmHWM), in MiB; 0 where it cannot be read.
inline double peakResidentMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// Brings the high-water mark down to the current resident size; false where the kernel does not
// allow it, and then the peak is the process's own since it started.
inline bool resetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return clear.good();
}

struct MemoryUse {
  double keptMiB = 0;  // resident after the work, less resident before it
  double peakMiB = 0;  // the highest resident size while it ran, less resident before it
};

// Runs `work` on a new thread; `work` returns nothing it allocated.
template <class Work>
MemoryUse measureOnThread(Work&& work) {
  MemoryUse use;
  std::thread thread([&] {
    const double before = residentMiB();
    const bool peakKnown = resetPeakResident();
    work();
    use.keptMiB = residentMiB() - before;
    use.peakMiB = peakKnown ? peakResidentMiB() - before : 0;
  });
  thread.join();
  return use;
}

// Sets the counters a memory benchmark prints: the document's size, and what was kept and the
// peak, in MiB and as multiples of the document.
inline void reportMemory(benchmark::State& state, double documentMiB, const MemoryUse& use) {
  state.counters["doc_MiB"] = documentMiB;
  state.counters["kept_MiB"] = use.keptMiB;
  state.counters["peak_MiB"] = use.peakMiB;
  state.counters["kept/doc"] = use.keptMiB / documentMiB;
  state.counters["peak/doc"] = use.peakMiB / documentMiB;
}

}  // namespace bench
