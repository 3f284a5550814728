#include "platform/ui/StackDistribution.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::ui {

namespace {

double flexibility(const LengthRange& range) {
  const double flexibility = range.most - range.least;
  return std::isfinite(flexibility) ? flexibility : std::numeric_limits<double>::infinity();
}

}  // namespace

double offerChildren(std::vector<std::size_t> children, const std::vector<LengthRange>& ranges,
                     double length, const std::function<double(std::size_t, double)>& offer) {
  if (std::isinf(length)) {
    for (std::size_t i : children) offer(i, length);
    return length;
  }
  const std::vector<std::size_t> inStackOrder = children;
  std::stable_sort(children.begin(), children.end(), [&](std::size_t a, std::size_t b) {
    return flexibility(ranges[a]) < flexibility(ranges[b]);
  });
  std::vector<bool> offered(ranges.size(), false);
  double pendingLeast = 0;
  std::size_t unbounded = 0;
  for (std::size_t i : children) {
    pendingLeast += ranges[i].least;
    if (std::isinf(flexibility(ranges[i]))) ++unbounded;
  }
  double remaining = length, taken = 0;
  for (std::size_t i : children) {
    pendingLeast -= ranges[i].least;
    double proposal = 0;
    if (std::isinf(flexibility(ranges[i]))) {
      // The bounded children are all placed by now: the rest share equally what they left.
      proposal = std::max(0.0, remaining / static_cast<double>(unbounded--));
    } else {
      double growthAbove = 0;
      for (std::size_t j : inStackOrder) {
        if (j == i) break;
        if (!offered[j] && !std::isinf(flexibility(ranges[j])))
          growthAbove += flexibility(ranges[j]);
      }
      // With nothing over, the child is offered nothing: it takes its least length, as when it was
      // asked for that, without being laid out once more.
      const double extra = remaining - ranges[i].least - pendingLeast - growthAbove;
      proposal = extra > 0 ? ranges[i].least + extra : 0;
    }
    offered[i] = true;
    const double took = offer(i, proposal);
    remaining -= took;
    taken += took;
  }
  return taken;
}

}  // namespace platform::ui
